#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadStoring.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"

#include <filesystem>
#include <optional>
#include <string>

namespace qiv {

// The download records in "downloads.json", read and written on the caller's
// thread (the download centre's, the main thread). A failed write is dropped:
// the records stay in memory and the next save writes them all. After a load
// that found the file unreadable (or undecodable and impossible to keep
// aside) the store never writes in this run. Records equal to those it last
// wrote are not written again. Download records have no count limit, so the
// file is read up to the browser files' common bound. read() does the reading
// alone, on any thread, so that the start-up can read off the main thread and
// hand the outcome to adopt().
class FileBrowserDownloadStore final : public BrowserDownloadStoring {
public:
    static constexpr const char* fileName = "downloads.json";
    using Loaded = BrowserStorageLocation::Loaded<BrowserDownloadSnapshot>;

    explicit FileBrowserDownloadStore(std::filesystem::path directory) : url_(std::move(directory) / fileName) {}

    const std::filesystem::path& url() const { return url_; }

    std::optional<BrowserDownloadSnapshot> loadDownloads() override;
    // The load's reading alone: touches the file at `url` and nothing else.
    static Loaded read(const std::filesystem::path& url);
    // Takes a read's outcome as this store's load.
    void adopt(const Loaded& loaded) { persistenceOff_ = !loaded.value; }
    void saveDownloads(const BrowserDownloadSnapshot& snapshot) override;

private:
    std::filesystem::path url_;
    bool persistenceOff_ = false;
    std::optional<std::string> lastWritten_;
};

}  // namespace qiv
