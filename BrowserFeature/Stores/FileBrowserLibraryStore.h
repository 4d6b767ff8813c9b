#pragma once

#include "BrowserFeature/Library/BrowserLibraryStoring.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "CoreKit/Async/SerialQueue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qiv {

// The library in "library.json". Loading runs on the caller's thread, once.
// Saving encodes on the caller's thread and hands the bytes to one coalescing
// slot: while a write is waiting, newer bytes replace its bytes, so at most one
// write is queued and it carries the newest snapshot. The file is written on
// the store's own queue; failures are dropped (the next save writes it all).
// drain() waits until the queued write has finished: the quit path calls it.
// After a load that found the file unreadable (or undecodable and impossible
// to keep aside) the store never writes in this run.
//
// The file is read only up to `maxFileBytes`: the library's limits keep at
// most 7,000 addresses (history and bookmarks) with titles of 200 characters,
// and 16 MiB gives each about 2.4 KB, beyond any library the store writes in
// practice; a larger file is kept aside as undecodable. read() does the
// reading alone, on any thread, so that the start-up can read off the main
// thread and hand the outcome to adopt().
class FileBrowserLibraryStore final : public BrowserLibraryStoring {
public:
    static constexpr const char* fileName = "library.json";
    static constexpr std::size_t maxFileBytes = 16u * 1024u * 1024u;
    using Loaded = BrowserStorageLocation::Loaded<BrowserLibrarySnapshot>;

    explicit FileBrowserLibraryStore(std::filesystem::path directory);
    ~FileBrowserLibraryStore() override;

    const std::filesystem::path& url() const { return slot_->url; }

    std::optional<BrowserLibrarySnapshot> loadLibrary() override;
    // The load's reading alone: touches the file at `url` and nothing else.
    static Loaded read(const std::filesystem::path& url);
    // Takes a read's outcome as this store's load.
    void adopt(const Loaded& loaded) { persistenceOff_ = !loaded.value; }
    void saveLibrary(const BrowserLibrarySnapshot& snapshot) override;

    void drain() { queue_.drainSync(); }
    // Files written so far (tests and diagnostics).
    std::uint64_t writeCount() const { return slot_->writes.load(); }
    // The queue the writes run on.
    SerialQueue& queue() { return queue_; }

private:
    struct Slot {
        std::filesystem::path url;
        std::mutex lock;
        std::optional<std::string> pending;  // under lock
        std::atomic<std::uint64_t> writes{0};
    };
    static void writePending(const std::shared_ptr<Slot>& slot);

    std::shared_ptr<Slot> slot_;
    bool persistenceOff_ = false;
    // Last, so that it finishes its jobs before the fields above go.
    SerialQueue queue_;
};

}  // namespace qiv
