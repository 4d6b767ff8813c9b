#include "BrowserFeature/Stores/FileBrowserTabRepository.h"

#include "BrowserFeature/Stores/BrowserSessionCodec.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "CoreKit/AtomicFile.h"

#include <stdexcept>

namespace qiv {

FileBrowserTabRepository::FileBrowserTabRepository(std::filesystem::path directory, std::int64_t maxTabs)
    : url_(std::move(directory) / fileName), maxTabs_(maxTabs), queue_("browser.tab-store") {}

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
    const BrowserStorageLocation::Read read = BrowserStorageLocation::read(url_);
    if (read.status != BrowserStorageLocation::Read::Status::Read) return std::nullopt;
    if (auto group = BrowserSessionCodec::decode(read.bytes, maxTabs_)) return group;
    if (!BrowserStorageLocation::preserveCorrupt(url_)) {
        // Still in place: the next write would replace it.
        const std::lock_guard guard(lock_);
        persistenceOff_ = true;
    }
    return std::nullopt;
}

void FileBrowserTabRepository::prepareFirstWrite() {
    if (prepared_) return;
    prepared_ = true;
    if (BrowserStorageLocation::read(url_).status != BrowserStorageLocation::Read::Status::Unreadable) return;
    if (!BrowserStorageLocation::preserveCorrupt(url_)) persistenceOff_ = true;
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
