#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <limits>
#include <mutex>

namespace qiv {

// The tunnel's record of probes in flight: busy while one runs and for a hold
// after it ends. Any thread may use it; the clock is read under the lock.
class TunnelProbeActivity {
public:
    // The hold after the probe of a new connection, seconds.
    static constexpr double connectProbeHold = 3.0;

    // `now` returns seconds on a steady clock.
    explicit TunnelProbeActivity(std::function<double()> now) : now_(std::move(now)) {}

    bool isBusy() const;
    void begin();
    // One probe fewer (never below 0); busy until at least now + hold (a
    // negative hold counts as 0). A hold never shortens an earlier, longer one.
    void end(double hold);

    // begin(), the operation, end(hold): also when the operation throws or its
    // task is destroyed unfinished, so a failed probe never leaves the tunnel busy.
    template <class T>
    QCoro::Task<T> perform(double hold, std::function<QCoro::Task<T>()> operation) {
        begin();
        const EndOnExit guard{this, hold};
        co_return co_await operation();
    }

private:
    struct EndOnExit {
        TunnelProbeActivity* activity;
        double hold;
        ~EndOnExit() { activity->end(hold); }
    };

    std::function<double()> now_;
    mutable std::mutex lock_;
    int running_ = 0;
    double busyUntil_ = -std::numeric_limits<double>::infinity();
};

}  // namespace qiv
