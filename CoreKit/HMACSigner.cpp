#include "CoreKit/HMACSigner.h"

#include "CoreKit/Hex.h"

#include <openssl/crypto.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>
#include <utility>

namespace qiv {

HMACSigner::HMACSigner(Bytes key) : key_(std::move(key)) {}

Bytes HMACSigner::signature(std::span<const std::uint8_t> data) const {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    // OpenSSL rejects null pointers for empty keys and messages on some paths.
    static const std::uint8_t empty = 0;
    const std::uint8_t* keyData = key_.empty() ? &empty : key_.data();
    const std::uint8_t* bytes = data.empty() ? &empty : data.data();
    if (HMAC(EVP_sha256(), keyData, static_cast<int>(key_.size()), bytes, data.size(), mac.data(), &length) ==
            nullptr ||
        length != 32) {
        throw std::runtime_error("HMAC-SHA256 计算失败");
    }
    return Bytes(mac.begin(), mac.begin() + length);
}

std::string HMACSigner::signatureHex(std::span<const std::uint8_t> data) const {
    return Hex::lowercase(signature(data));
}

std::string HMACSigner::signatureHex(std::string_view text) const {
    return signatureHex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace qiv
