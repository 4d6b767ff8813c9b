#include "BrowserFeature/Stores/FileBrowserDownloadStore.h"

#include "BrowserFeature/Stores/BrowserDownloadFileFormat.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "CoreKit/AtomicFile.h"

namespace qiv {

std::optional<BrowserDownloadSnapshot> FileBrowserDownloadStore::loadDownloads() {
    auto loaded = BrowserStorageLocation::load<BrowserDownloadSnapshot>(
        url_,
        [](const std::string& bytes) -> std::optional<BrowserDownloadSnapshot> {
            BrowserDownloadSnapshot snapshot = BrowserDownloadFileFormat::decode(bytes);
            if (snapshot.version != BrowserDownloadSnapshot::currentVersion) return std::nullopt;
            return snapshot;
        },
        BrowserDownloadSnapshot{});
    persistenceOff_ = !loaded;
    return loaded;
}

void FileBrowserDownloadStore::saveDownloads(const BrowserDownloadSnapshot& snapshot) {
    if (persistenceOff_) return;
    try {
        AtomicFile::write(url_, BrowserDownloadFileFormat::encode(snapshot));
    } catch (const std::exception&) {
        // Dropped: the next save writes every record again.
    }
}

}  // namespace qiv
