#include "VPNKit/Health/BootTimeTunnelHealthScheduler.h"

#include "CoreKit/Async/Clock.h"

#include <QtCore/QThread>

#include <algorithm>
#include <ctime>

namespace qiv {

Nanoseconds BootTimeTunnelHealthScheduler::bootTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + Nanoseconds(ts.tv_nsec);
}

BootTimeTunnelHealthScheduler::BootTimeTunnelHealthScheduler(Now now, std::chrono::milliseconds maxSlice,
                                                             QObject* parent)
    : QObject(parent), now_(std::move(now)), maxSlice_(std::max(maxSlice, std::chrono::milliseconds(1))), timer_(this) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
}

std::shared_ptr<TunnelHealthCancellable> BootTimeTunnelHealthScheduler::schedule(double afterSeconds,
                                                                                 std::function<void()> work) {
    auto handle = queue_.add(now_() + durationFromSeconds(afterSeconds), std::move(work));
    // The timer belongs to this object's thread; re-arm it there.
    if (QThread::currentThread() == thread()) {
        arm();
    } else {
        QMetaObject::invokeMethod(
            this, [this] { arm(); }, Qt::QueuedConnection);
    }
    return handle;
}

void BootTimeTunnelHealthScheduler::arm() {
    const auto next = queue_.nextDue();
    if (!next) {
        timer_.stop();
        return;
    }
    const auto remaining = std::max(*next - now_(), Nanoseconds::zero());
    // Rounded up, so the timer never fires just before the work is due.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    timer_.start(std::min(wait, maxSlice_));
}

void BootTimeTunnelHealthScheduler::fire() {
    for (const auto& due : queue_.takeDue(now_())) due.runUnlessCancelled();
    arm();
}

}  // namespace qiv
