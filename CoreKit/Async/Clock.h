#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Types.h"

#include <QCoro/QCoroTask>

namespace qiv {

// Where the current time comes from. Injected everywhere so that tests can
// drive time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time.
    virtual Date now() const = 0;
    // Monotonic time since an arbitrary start; for measuring durations.
    virtual Nanoseconds uptime() const = 0;
};

class SystemClock final : public Clock {
public:
    Date now() const override;
    Nanoseconds uptime() const override;
};

enum class SleepOutcome { Elapsed, Cancelled };

// Suspends a coroutine for a while without blocking the event loop.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Throws CancelledError when `token` is cancelled first (or already was).
    virtual QCoro::Task<void> sleep(Nanoseconds duration, CancelToken token = {}) = 0;
    // The same wait, reporting a cancellation instead of throwing it.
    QCoro::Task<SleepOutcome> sleepQuietly(Nanoseconds duration, CancelToken token = {});
};

// Sleeps on a Qt timer of the calling thread's event loop.
class TimerSleeper final : public Sleeper {
public:
    QCoro::Task<void> sleep(Nanoseconds duration, CancelToken token = {}) override;
};

// Seconds as a floating-point count, as settings and the backend give them,
// to whole nanoseconds: the fraction is dropped, negatives and NaN become 0.
Nanoseconds durationFromSeconds(double seconds);

// A duration as a floating-point count of seconds, as time budgets are given.
inline double secondsFromDuration(Nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace qiv
