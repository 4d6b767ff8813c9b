#include "BrowserFeature/Stores/FileBrowserLibraryStore.h"

#include "BrowserFeature/Stores/BrowserLibraryFileFormat.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "CoreKit/AtomicFile.h"

namespace qiv {

FileBrowserLibraryStore::FileBrowserLibraryStore(std::filesystem::path directory)
    : slot_(std::make_shared<Slot>()), queue_("browser.library-store") {
    slot_->url = std::move(directory) / fileName;
}

FileBrowserLibraryStore::~FileBrowserLibraryStore() = default;

std::optional<BrowserLibrarySnapshot> FileBrowserLibraryStore::loadLibrary() {
    Loaded loaded = read(slot_->url);
    adopt(loaded);
    return std::move(loaded.value);
}

FileBrowserLibraryStore::Loaded FileBrowserLibraryStore::read(const std::filesystem::path& url) {
    return BrowserStorageLocation::loadReporting<BrowserLibrarySnapshot>(
        url,
        [](const std::string& bytes) -> std::optional<BrowserLibrarySnapshot> {
            BrowserLibrarySnapshot snapshot = BrowserLibraryFileFormat::decode(bytes);
            if (snapshot.version != BrowserLibrarySnapshot::currentVersion) return std::nullopt;
            return snapshot;
        },
        BrowserLibrarySnapshot{}, maxFileBytes);
}

void FileBrowserLibraryStore::saveLibrary(const BrowserLibrarySnapshot& snapshot) {
    if (persistenceOff_) return;
    std::string bytes;
    try {
        bytes = BrowserLibraryFileFormat::encode(snapshot);
    } catch (const std::exception&) {
        return;
    }
    {
        const std::lock_guard guard(slot_->lock);
        const bool queued = slot_->pending.has_value();
        slot_->pending = std::move(bytes);
        // The waiting write takes the newest bytes.
        if (queued) return;
    }
    queue_.async([weak = std::weak_ptr<Slot>(slot_)] {
        if (auto slot = weak.lock()) writePending(slot);
    });
}

void FileBrowserLibraryStore::writePending(const std::shared_ptr<Slot>& slot) {
    std::optional<std::string> bytes;
    {
        const std::lock_guard guard(slot->lock);
        bytes.swap(slot->pending);
    }
    if (!bytes) return;
    try {
        AtomicFile::write(slot->url, *bytes);
        ++slot->writes;
    } catch (const std::exception&) {
        // Dropped: the next save writes the whole library again.
    }
}

}  // namespace qiv
