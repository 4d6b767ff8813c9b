#include "VPNSystem/SpeedTest/KeyValueSpeedtestHistoryStore.h"

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Log.h"

namespace qiv {

QCoro::Task<std::vector<SpeedtestHistoryEntry>> KeyValueSpeedtestHistoryStore::read() {
    const std::optional<Bytes> stored = defaults_.bytes(key);
    if (!stored) co_return {};
    std::vector<SpeedtestHistoryEntry> entries;
    try {
        entries = JSONCoding::decode<std::vector<SpeedtestHistoryEntry>>(
            std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()), false);
    } catch (const std::exception&) {
        co_return {};
    }
    if (entries.size() > maxEntries) entries.resize(maxEntries);
    co_return entries;
}

QCoro::Task<void> KeyValueSpeedtestHistoryStore::write(std::vector<SpeedtestHistoryEntry> entries) {
    if (entries.empty()) {
        defaults_.remove(key);
        co_return;
    }
    if (entries.size() > maxEntries) entries.resize(maxEntries);
    // Each entry alone: JSON has no NaN, and a figure written as null would
    // read back as no figure at all.
    std::string text = "[";
    std::size_t kept = 0;
    for (const SpeedtestHistoryEntry& entry : entries) {
        try {
            const std::string one = JSONCoding::encodeValue(entry.toJSON(false));
            if (kept++ > 0) text += ',';
            text += one;
        } catch (const std::exception&) {
            qCWarning(Log::app()) << "a speed-test result with a figure that is not a number was not kept";
        }
    }
    text += ']';
    // Nothing writable: what is stored stays.
    if (kept == 0) co_return;
    defaults_.setBytes(key, Bytes(text.begin(), text.end()));
}

}  // namespace qiv
