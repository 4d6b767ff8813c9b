#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadStoring.h"

#include <filesystem>
#include <optional>
#include <string>

namespace qiv {

// The download records in "downloads.json", read and written on the caller's
// thread (the download centre's, the main thread). A failed write is dropped:
// the records stay in memory and the next save writes them all. After a load
// that found the file unreadable (or undecodable and impossible to keep
// aside) the store never writes in this run. Records equal to those it last
// wrote are not written again.
class FileBrowserDownloadStore final : public BrowserDownloadStoring {
public:
    static constexpr const char* fileName = "downloads.json";

    explicit FileBrowserDownloadStore(std::filesystem::path directory) : url_(std::move(directory) / fileName) {}

    const std::filesystem::path& url() const { return url_; }

    std::optional<BrowserDownloadSnapshot> loadDownloads() override;
    void saveDownloads(const BrowserDownloadSnapshot& snapshot) override;

private:
    std::filesystem::path url_;
    bool persistenceOff_ = false;
    std::optional<std::string> lastWritten_;
};

}  // namespace qiv
