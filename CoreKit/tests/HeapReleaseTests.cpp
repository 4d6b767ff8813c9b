#include "CoreKit/HeapRelease.h"
#include "TestSupport/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;

constexpr std::size_t MiB = std::size_t{1} << 20;

// A heap that holds what the test says and counts what it is asked.
struct FakeHeap {
    std::size_t free = 300 * MiB;
    int asked = 0;
    int releases = 0;

    HeapRelease::Heap port() {
        return {.freeBytes =
                    [this] {
                        ++asked;
                        return free;
                    },
                .release = [this] { ++releases; }};
    }
};

TEST(HeapRelease, ReleasesOnceWhenTheChurnHasBeenQuietForTheQuietTime) {
    ManualClock clock;
    FakeHeap heap;
    HeapRelease release(clock, clock, heap.port());
    // A flood: thousands of notes in one turn, then more now and then.
    for (int i = 0; i < 5000; ++i) release.noteChurn();
    for (int step = 0; step < 30; ++step) {
        clock.advance(500ms);
        release.noteChurn();
    }
    EXPECT_EQ(heap.asked, 0) << "not while the churn goes on";
    clock.advance(HeapRelease::defaultQuiet - 1ms);
    EXPECT_EQ(heap.asked, 0);
    clock.advance(1ms);
    EXPECT_EQ(heap.asked, 1);
    EXPECT_EQ(heap.releases, 1);
    clock.advance(1min);
    EXPECT_EQ(heap.releases, 1) << "once per burst";
    EXPECT_EQ(clock.pendingSleepers(), 0u) << "nothing waits when nothing churns";

    // The next burst, which freed as much again, is released again.
    heap.free += HeapRelease::defaultThreshold;
    release.noteChurn();
    clock.advance(HeapRelease::defaultQuiet);
    EXPECT_EQ(heap.releases, 2);
}

// Free chunks stay counted once their pages are given back: after one large
// free the heap always holds more than the threshold free. A page that renames
// itself every 2.5 s must not make a release of each rename.
TEST(HeapRelease, ReleasesAgainOnlyWhenTheFreedMemoryGrewByTheThresholdSinceTheLastRelease) {
    constexpr std::size_t threshold = HeapRelease::defaultThreshold;
    const struct {
        const char* name;
        // What the heap holds free at each quiet check after the first release of 300 MiB.
        std::vector<std::size_t> free;
        std::vector<int> releases;
    } rows[] = {
        {"a title flood that frees nothing more", {300 * MiB, 300 * MiB, 301 * MiB, 300 * MiB}, {1, 1, 1, 1}},
        {"just under the threshold more", {300 * MiB + threshold - 1}, {1}},
        {"the threshold more", {300 * MiB + threshold, 300 * MiB + threshold}, {2, 2}},
        {"grows in steps",
         {300 * MiB + threshold / 2, 300 * MiB + threshold, 300 * MiB + threshold + threshold / 2},
         {1, 2, 2}},
        // What was freed was used again, then freed again: those pages are resident again.
        {"used again, then freed again", {10 * MiB, 10 * MiB + threshold - 1, 10 * MiB + threshold}, {1, 1, 2}},
        {"used again, then freed a little", {100 * MiB, 120 * MiB, 100 * MiB}, {1, 1, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        FakeHeap heap;
        HeapRelease release(clock, clock, heap.port());
        release.noteChurn();
        clock.advance(HeapRelease::defaultQuiet);
        ASSERT_EQ(heap.releases, 1);
        for (std::size_t i = 0; i < row.free.size(); ++i) {
            heap.free = row.free[i];
            clock.advance(500ms);
            release.noteChurn();
            clock.advance(HeapRelease::defaultQuiet);
            EXPECT_EQ(heap.asked, static_cast<int>(i) + 2);
            EXPECT_EQ(heap.releases, row.releases[i]) << "at check " << i;
        }
    }
}

TEST(HeapRelease, ReleasesOnlyFromTheThreshold) {
    const struct {
        std::size_t free;
        int releases;
    } rows[] = {
        {0, 0},
        {HeapRelease::defaultThreshold - 1, 0},
        {HeapRelease::defaultThreshold, 1},
        {2000 * MiB, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.free);
        ManualClock clock;
        FakeHeap heap{.free = row.free};
        HeapRelease release(clock, clock, heap.port());
        release.noteChurn();
        clock.advance(HeapRelease::defaultQuiet);
        EXPECT_EQ(heap.asked, 1);
        EXPECT_EQ(heap.releases, row.releases);
    }
}

TEST(HeapRelease, AReleaseThatGoesAsksNothing) {
    ManualClock clock;
    FakeHeap heap;
    auto release = std::make_unique<HeapRelease>(clock, clock, heap.port());
    release->noteChurn();
    clock.advance(1s);
    release.reset();
    clock.advance(1min);
    EXPECT_EQ(heap.asked, 0);
    EXPECT_EQ(heap.releases, 0);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

std::size_t residentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool systemAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool systemAllocator = false;
#else
constexpr bool systemAllocator = true;
#endif
#else
constexpr bool systemAllocator = true;
#endif

// What the engine's threads leave behind: small blocks made on another
// thread, all freed but one made last above them. The allocator keeps their
// pages; the release gives them back.
TEST(HeapRelease, TheSystemHeapGivesBackWhatAThreadFreedBelowABlockStillInUse) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "only the GNU C library's allocator keeps freed pages this way";
#endif
    if (!systemAllocator) GTEST_SKIP() << "the sanitizer's allocator stands in for the system's";
    constexpr std::size_t blockSize = 4000;
    constexpr std::size_t blocks = 96 * MiB / blockSize;
    std::vector<void*> made;
    void* pin = nullptr;
    std::thread([&] {
        made.reserve(blocks);
        for (std::size_t i = 0; i < blocks; ++i) {
            void* block = std::malloc(blockSize);
            std::memset(block, 0x5A, blockSize);
            made.push_back(block);
        }
        pin = std::malloc(blockSize);
    }).join();
    const std::size_t whileHeld = residentBytes();
    for (void* block : made) std::free(block);
    EXPECT_GE(freedHeapBytes(), 90 * MiB);
    releaseFreedHeap();
    const std::size_t released = residentBytes();
    std::free(pin);
    EXPECT_LE(released + 64 * MiB, whileHeld)
        << whileHeld / MiB << " MiB held, " << released / MiB << " MiB after the release";
}

}  // namespace
}  // namespace qiv
