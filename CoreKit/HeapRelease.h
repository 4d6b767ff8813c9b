#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"

#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>
#include <memory>

namespace qiv {

// Bytes in the C allocator's free chunks, whether their pages are still
// resident or not; 0 where the allocator does not say.
std::size_t freedHeapBytes();
// Gives the pages of the C allocator's free chunks back to the system, in
// every arena (not only at their tops, which the allocator does by itself).
// Tens of milliseconds for a few hundred megabytes; nothing where the
// allocator cannot.
void releaseFreedHeap();

// Gives freed memory back to the system once a burst of work that made and
// freed it is over. The C allocator keeps what it freed in the middle of its
// arenas: a page that renames itself thousands of times a second leaves
// hundreds of megabytes of the engine's freed messages resident until the
// process ends. A source of such churn notes it as it happens; once no note
// came for the quiet time, the heap is asked what it holds free, and when that
// has grown by the threshold since the last release, to give it back. (Free
// chunks stay counted after their pages are given back, so the total alone
// would stay over the threshold for good after one large free.) A note costs
// a clock reading, so a source may note every change. Main thread only; the clock and the sleeper must
// outlive the release.
class HeapRelease {
public:
    struct Heap {
        std::function<std::size_t()> freeBytes;
        // May finish later.
        std::function<void()> release;

        // The process's C allocator, released on a worker thread.
        static Heap system();
    };

    static constexpr Nanoseconds defaultQuiet = std::chrono::seconds(2);
    // Less is not worth a walk through every arena.
    static constexpr std::size_t defaultThreshold = std::size_t{32} << 20;

    HeapRelease(const Clock& clock, Sleeper& sleeper, Heap heap = Heap::system(), Nanoseconds quiet = defaultQuiet,
                std::size_t threshold = defaultThreshold);
    ~HeapRelease();
    HeapRelease(const HeapRelease&) = delete;
    HeapRelease& operator=(const HeapRelease&) = delete;

    void noteChurn();

private:
    struct Shared {
        Heap heap;
        std::size_t threshold = 0;
        Nanoseconds lastChurn{0};
        // What the heap held free at the last release, or less when it has
        // used some of it since: only what was freed above it is worth a walk.
        std::size_t releasedFree = 0;
        bool waiting = false;
    };
    static QCoro::Task<void> waitForQuiet(std::shared_ptr<Shared> shared, const Clock& clock, Sleeper& sleeper,
                                          Nanoseconds quiet, CancelToken token);

    const Clock& clock_;
    Sleeper& sleeper_;
    Nanoseconds quiet_;
    std::shared_ptr<Shared> shared_;
    CancelSource ending_;
};

}  // namespace qiv
