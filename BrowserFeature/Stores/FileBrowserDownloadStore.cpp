#include "BrowserFeature/Stores/FileBrowserDownloadStore.h"

#include "BrowserFeature/Stores/BrowserDownloadFileFormat.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "CoreKit/AtomicFile.h"

namespace qiv {

std::optional<BrowserDownloadSnapshot> FileBrowserDownloadStore::loadDownloads() {
    Loaded loaded = read(url_);
    adopt(loaded);
    return std::move(loaded.value);
}

FileBrowserDownloadStore::Loaded FileBrowserDownloadStore::read(const std::filesystem::path& url) {
    return BrowserStorageLocation::loadReporting<BrowserDownloadSnapshot>(
        url,
        [](const std::string& bytes) -> std::optional<BrowserDownloadSnapshot> {
            BrowserDownloadSnapshot snapshot = BrowserDownloadFileFormat::decode(bytes);
            if (snapshot.version != BrowserDownloadSnapshot::currentVersion) return std::nullopt;
            return snapshot;
        },
        BrowserDownloadSnapshot{});
}

void FileBrowserDownloadStore::saveDownloads(const BrowserDownloadSnapshot& snapshot) {
    if (persistenceOff_) return;
    std::string bytes = BrowserDownloadFileFormat::encode(snapshot);
    // The same records again (a change of an incognito record, which is never
    // written) leave the file and its time alone.
    if (bytes == lastWritten_) return;
    try {
        AtomicFile::write(url_, bytes);
        lastWritten_ = std::move(bytes);
    } catch (const std::exception&) {
        // Dropped: the next save writes every record again.
        lastWritten_.reset();
    }
}

}  // namespace qiv
