#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The download records as stored in "downloads.json", with the folder the
// user chose (absent while the default folder is used). Built by the
// constructor it is of the current version; a decoded file may carry another.
struct BrowserDownloadSnapshot {
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::vector<BrowserDownloadItem> items;
    std::optional<std::string> directoryPath;

    BrowserDownloadSnapshot() = default;
    BrowserDownloadSnapshot(std::vector<BrowserDownloadItem> items, std::optional<std::string> directoryPath)
        : items(std::move(items)), directoryPath(std::move(directoryPath)) {}

    bool operator==(const BrowserDownloadSnapshot&) const = default;
};

}  // namespace qiv
