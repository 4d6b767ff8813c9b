#pragma once

#include "VPNKit/Health/TunnelHealthTimerQueue.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <chrono>
#include <functional>

namespace qiv {

// The production health scheduler. Delays are measured on CLOCK_BOOTTIME, which
// keeps counting while the machine is suspended, so an interval that spans a
// suspend is not stretched by it. Qt timers count on the monotonic clock, which
// stops in suspend, so the wake-up timer is never armed for more than
// `maxSlice`: work that fell due during a suspend runs within a slice of the
// resume. Work runs on this object's thread; schedule() may be called from any.
class BootTimeTunnelHealthScheduler final : public QObject, public TunnelHealthScheduling {
public:
    using Now = std::function<Nanoseconds()>;

    static Nanoseconds bootTimeNow();

    explicit BootTimeTunnelHealthScheduler(Now now = bootTimeNow,
                                           std::chrono::milliseconds maxSlice = std::chrono::seconds(1),
                                           QObject* parent = nullptr);

    // A negative delay counts as 0.
    std::shared_ptr<TunnelHealthCancellable> schedule(double afterSeconds, std::function<void()> work) override;

    std::size_t pendingCount() const { return queue_.size(); }

private:
    void arm();
    void fire();

    Now now_;
    std::chrono::milliseconds maxSlice_;
    TunnelHealthTimerQueue queue_;
    QTimer timer_;
};

}  // namespace qiv
