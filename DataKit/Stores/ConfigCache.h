#pragma once

#include "DataKit/Repositories/ConfigRepositoryImpl.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace qiv {

// The last fetched remote configuration as kept between launches.
using CachedConfig = ConfigRepositoryImpl::CachedSnapshot;

// The configuration snapshot file: one JSON object {"etag", "items",
// "refresh_interval_sec", "saved_at"} with keys as written (no case
// conversion). Every access holds one lock; nothing is kept in memory.
class ConfigCache final : public ConfigRepositoryImpl::Cache {
public:
    static constexpr const char* defaultFileName = "config-snapshot.json";
    // A larger file is not a snapshot this application wrote.
    static constexpr std::size_t maxFileBytes = 4 * 1024 * 1024;

    // Touches nothing on disk.
    ConfigCache(const std::filesystem::path& directory, const std::string& fileName = defaultFileName);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // None when the file is missing or unreadable (silently), or when it is not
    // a snapshot: torn, foreign or oversized (logged once and deleted).
    std::optional<CachedConfig> load() override;
    // Atomic: the old file stays whole when encoding, creating the folder or
    // writing fails, and the failure is thrown.
    void save(const CachedConfig& snapshot) override;
    // Deletes the file; failures are ignored.
    void clear();

    // The file's form, for tests and tools.
    static std::string encode(const CachedConfig& snapshot);
    // Throws JSONDecodingError when the text is not a snapshot.
    static CachedConfig decode(std::string_view text);

private:
    std::filesystem::path fileURL_;
    std::mutex lock_;
};

}  // namespace qiv
