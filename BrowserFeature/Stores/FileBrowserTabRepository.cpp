#include "BrowserFeature/Stores/FileBrowserTabRepository.h"

#include "BrowserFeature/Stores/BrowserSessionCodec.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "CoreKit/AtomicFile.h"

#include <stdexcept>

namespace qiv {

FileBrowserTabRepository::FileBrowserTabRepository(std::filesystem::path directory, std::int64_t maxTabs,
                                                   const Clock* clock)
    : url_(std::move(directory) / fileName), maxTabs_(maxTabs), clock_(clock), queue_("browser.tab-store") {}

FileBrowserTabRepository::~FileBrowserTabRepository() = default;

QCoro::Task<std::optional<BrowserTabGroup>> FileBrowserTabRepository::readNormalTabs() {
    co_return co_await queue_.run([this] { return readOnQueue(); });
}

QCoro::Task<void> FileBrowserTabRepository::writeNormalTabs(BrowserTabGroup group) {
    // The number is taken now, in call order, not when the queue gets to it.
    const std::uint64_t ticket = ++nextTicket_;
    std::string bytes = BrowserSessionCodec::encode(group);
    co_await queue_.run([this, bytes = std::move(bytes), ticket] { writeTicketed(bytes, ticket); });
}

void FileBrowserTabRepository::writeSynchronously(const BrowserTabGroup& group) {
    const std::uint64_t ticket = ++nextTicket_;
    writeTicketed(BrowserSessionCodec::encode(group), ticket);
}

std::optional<BrowserTabGroup> FileBrowserTabRepository::readOnQueue() {
    // As the library's and the downloads' files: content that does not decode
    // (or a file beyond the bound) is kept aside, a file that cannot be read
    // at all is left as it is and this run writes none.
    auto loaded = BrowserStorageLocation::loadReporting<std::optional<BrowserTabGroup>>(
        url_,
        [this](const std::string& bytes) -> std::optional<std::optional<BrowserTabGroup>> {
            auto group = BrowserSessionCodec::decode(bytes, maxTabs_);
            if (!group) return std::nullopt;
            return std::optional<std::optional<BrowserTabGroup>>(std::in_place, std::move(group));
        },
        std::optional<BrowserTabGroup>{}, BrowserStorageLocation::maxFileBytes, keptAsideAt());
    const std::lock_guard guard(lock_);
    // Read once: no write may keep aside what the read has judged.
    prepared_ = true;
    if (!loaded.value) persistenceOff_ = true;
    if (loaded.setAside) setAside_ = loaded.setAside;
    return loaded.value ? std::move(*loaded.value) : std::nullopt;
}

std::optional<std::filesystem::path> FileBrowserTabRepository::setAside() const {
    const std::lock_guard guard(lock_);
    return setAside_;
}

void FileBrowserTabRepository::prepareFirstWrite() {
    if (prepared_) return;
    prepared_ = true;
    // Written before it was read (a quit before the restore): the same rule.
    const BrowserStorageLocation::Read found = BrowserStorageLocation::read(url_);
    if (found.status != BrowserStorageLocation::Read::Status::Unreadable) return;
    if (!found.oversized) {
        persistenceOff_ = true;
        return;
    }
    setAside_ = BrowserStorageLocation::preserveCorrupt(url_, keptAsideAt());
    if (!setAside_) persistenceOff_ = true;
}

void FileBrowserTabRepository::writeTicketed(const std::string& bytes, std::uint64_t ticket) {
    const std::lock_guard guard(lock_);
    // A later write has landed already; this one would bring back older tabs.
    if (ticket < writtenTicket_) return;
    prepareFirstWrite();
    if (persistenceOff_) throw std::runtime_error("tabs.json is kept as it is for this run");
    AtomicFile::write(url_, bytes);
    writtenTicket_ = ticket;
}

}  // namespace qiv
