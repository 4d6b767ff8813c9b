#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/SerialQueue.h"
#include "DomainKit/Browser/BrowserTabRepository.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace qiv {

// The normal tabs in "tabs.json" of the browser folder. Reads and the
// session's writes run one at a time on the repository's own queue;
// writeSynchronously runs on the caller's thread (termination).
//
// Every write takes a sequence number when it is called, and a write whose
// number is older than the one on disk is dropped: the termination write is
// never replaced by a debounced write that finishes after it.
//
// The file is loaded as "library.json" and "downloads.json" are
// (BrowserStorageLocation::loadReporting): content that does not decode, and
// a file beyond the bound, is kept aside under a free name (setAside() says
// where); an existing file that cannot be read (no permission, not a regular
// file), or one that could not be kept aside, is left as it is and every write
// of the run fails, so that mending its mode brings the tabs back next time.
class FileBrowserTabRepository final : public BrowserTabRepository {
public:
    static constexpr const char* fileName = "tabs.json";

    // `clock` names the files kept aside (the system clock when none); it is
    // read on the store's queue and must outlive the repository.
    FileBrowserTabRepository(std::filesystem::path directory, std::int64_t maxTabs, const Clock* clock = nullptr);
    ~FileBrowserTabRepository() override;

    const std::filesystem::path& url() const { return url_; }
    std::int64_t maxTabs() const { return maxTabs_; }

    QCoro::Task<std::optional<BrowserTabGroup>> readNormalTabs() override;
    QCoro::Task<void> writeNormalTabs(BrowserTabGroup group) override;
    // Throws BrowserSessionCodec::CodecError, or std::runtime_error when the
    // folder or the file cannot be written or persistence is off for this run.
    void writeSynchronously(const BrowserTabGroup& group);

    // Where the read (or the first write) kept an unusable file; none otherwise.
    std::optional<std::filesystem::path> setAside() const;

    // Waits until every queued operation has run (for tests and quit).
    void drain() { queue_.drainSync(); }
    // The queue the asynchronous operations run on.
    SerialQueue& queue() { return queue_; }

private:
    std::optional<Date> keptAsideAt() const { return clock_ ? std::optional(clock_->now()) : std::nullopt; }
    std::optional<BrowserTabGroup> readOnQueue();
    void writeTicketed(const std::string& bytes, std::uint64_t ticket);
    // Under lock_: before a first write that no read preceded, judges the file
    // as the read would.
    void prepareFirstWrite();

    const std::filesystem::path url_;
    const std::int64_t maxTabs_;
    const Clock* const clock_;
    std::atomic<std::uint64_t> nextTicket_{0};
    mutable std::mutex lock_;
    std::uint64_t writtenTicket_ = 0;
    bool prepared_ = false;
    bool persistenceOff_ = false;
    std::optional<std::filesystem::path> setAside_;
    // Last, so that it finishes its jobs before the fields above go.
    SerialQueue queue_;
};

}  // namespace qiv
