// Arbitrary bytes as a promotion cache file. Decoding gives a whole record or
// throws; a record it gives encodes to a file that decodes to the same record.

#include "SettingsFeature/Promotions/PromotionCache.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<qiv::CachedPromotion> record;
    try {
        record = qiv::PromotionCache::decode(text);
    } catch (const std::exception&) {
        return 0;
    }
    qiv::CachedPromotion again;
    try {
        again = qiv::PromotionCache::decode(qiv::PromotionCache::encode(*record));
    } catch (const std::exception&) {
        __builtin_trap();
    }
    if (!(again == *record)) __builtin_trap();
    return 0;
}
