#include "CoreKit/HeapRelease.h"

#include <QtCore/QThreadPool>

#include <algorithm>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qiv {

std::size_t freedHeapBytes() {
#if defined(__GLIBC__)
    return mallinfo2().fordblks;
#else
    return 0;
#endif
}

void releaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

HeapRelease::Heap HeapRelease::Heap::system() {
    return Heap{
        .freeBytes = &freedHeapBytes,
        // The walk locks one arena at a time; the window's thread goes on.
        .release = [] { QThreadPool::globalInstance()->start(&releaseFreedHeap); },
    };
}

HeapRelease::HeapRelease(const Clock& clock, Sleeper& sleeper, Heap heap, Nanoseconds quiet, std::size_t threshold)
    : clock_(clock), sleeper_(sleeper), quiet_(quiet), shared_(std::make_shared<Shared>()) {
    shared_->heap = std::move(heap);
    shared_->threshold = threshold;
}

HeapRelease::~HeapRelease() {
    ending_.cancel();
}

void HeapRelease::noteChurn() {
    shared_->lastChurn = clock_.uptime();
    if (shared_->waiting) return;
    shared_->waiting = true;
    (void)waitForQuiet(shared_, clock_, sleeper_, quiet_, ending_.token());
}

// Holds the shared part only, so it may outlive the release until its sleep ends.
QCoro::Task<void> HeapRelease::waitForQuiet(std::shared_ptr<Shared> shared, const Clock& clock, Sleeper& sleeper,
                                            Nanoseconds quiet, CancelToken token) {
    Nanoseconds wait = quiet;
    while (true) {
        if (co_await sleeper.sleepQuietly(wait, token) == SleepOutcome::Cancelled) co_return;
        const Nanoseconds since = clock.uptime() - shared->lastChurn;
        if (since >= quiet) break;
        wait = quiet - since;
    }
    shared->waiting = false;
    const std::size_t free = shared->heap.freeBytes();
    shared->releasedFree = std::min(shared->releasedFree, free);
    if (free - shared->releasedFree < shared->threshold) co_return;
    shared->releasedFree = free;
    shared->heap.release();
}

}  // namespace qiv
