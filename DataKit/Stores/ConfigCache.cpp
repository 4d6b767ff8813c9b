#include "DataKit/Stores/ConfigCache.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/JSONCoding.h"
#include "CoreKit/Log.h"

#include <system_error>

namespace qiv {

namespace {

// The file's record; its keys are the file's own, never converted.
struct SnapshotFileRecord {
    std::optional<std::string> etag;
    ConfigValue items;
    std::int64_t refreshIntervalSec = 0;
    Date savedAt{};

    void encode(JSONObjectWriter& writer) const {
        writer.field("etag", etag)
            .field("items", items)
            .field("refresh_interval_sec", refreshIntervalSec)
            .field("saved_at", savedAt);
    }
    static SnapshotFileRecord decode(const JSONObjectReader& reader) {
        SnapshotFileRecord record;
        record.etag = reader.optional<std::string>("etag");
        record.items = reader.required<ConfigValue>("items");
        record.refreshIntervalSec = reader.required<std::int64_t>("refresh_interval_sec");
        record.savedAt = reader.required<Date>("saved_at");
        return record;
    }
};

void logDiscarded() {
    qCCritical(Log::config()).noquote() << QStringLiteral("配置缓存损坏，已丢弃");
}

}  // namespace

ConfigCache::ConfigCache(const std::filesystem::path& directory, const std::string& fileName)
    : fileURL_(directory / fileName) {}

std::string ConfigCache::encode(const CachedConfig& snapshot) {
    return JSONCoding::encode(SnapshotFileRecord{snapshot.etag, ConfigValue::fromObject(snapshot.items),
                                                 snapshot.refreshIntervalSec, snapshot.savedAt},
                              /*snakeCaseKeys=*/false);
}

CachedConfig ConfigCache::decode(std::string_view text) {
    auto record = JSONCoding::decode<SnapshotFileRecord>(text, /*snakeCaseKeys=*/false);
    return CachedConfig{record.items.objectValue().value_or(ConfigValue::Object{}), std::move(record.etag),
                        record.refreshIntervalSec, record.savedAt};
}

std::optional<CachedConfig> ConfigCache::load() {
    const std::lock_guard guard(lock_);
    std::error_code error;
    const auto size = std::filesystem::file_size(fileURL_, error);
    if (error) return std::nullopt;
    if (size > maxFileBytes) {
        logDiscarded();
        AtomicFile::remove(fileURL_);
        return std::nullopt;
    }
    const auto bytes = AtomicFile::read(fileURL_, maxFileBytes);
    if (!bytes) return std::nullopt;
    try {
        return decode(*bytes);
    } catch (const std::exception&) {
        logDiscarded();
        AtomicFile::remove(fileURL_);
        return std::nullopt;
    }
}

void ConfigCache::save(const CachedConfig& snapshot) {
    const std::lock_guard guard(lock_);
    AtomicFile::write(fileURL_, encode(snapshot));
}

void ConfigCache::clear() {
    const std::lock_guard guard(lock_);
    AtomicFile::remove(fileURL_);
}

}  // namespace qiv
