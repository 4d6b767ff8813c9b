#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/OneShot.h"

#include <QCoro/QCoroTask>

#include <utility>

namespace qiv {

// The time-limit side of a race decided through a OneShot: once `limit` has
// passed on `sleeper`, `shot` is decided with `value`, unless something else
// decided it first or the deadline was cancelled, restarted or destroyed.
// It starts when constructed; nothing sleeps while the shot is already decided.
// The sleeper must outlive the deadline. Used from one thread.
template <class T>
class Deadline {
public:
    Deadline(Sleeper& sleeper, Nanoseconds limit, OneShot<T> shot, T value)
        : sleeper_(sleeper), limit_(limit), shot_(std::move(shot)), value_(std::move(value)) {
        restart();
    }
    ~Deadline() { cancel(); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // Counts the whole limit again from now (an idle limit after data moved).
    void restart() {
        cancel();
        if (shot_.isDecided()) return;
        running_ = CancelSource();
        (void)expire(sleeper_, limit_, running_.token(), shot_, value_);
    }

    // Stops the wait and leaves the shot as it is.
    void cancel() { running_.cancel(); }

private:
    // Holds copies only, so it may outlive the deadline until its sleep ends.
    static QCoro::Task<void> expire(Sleeper& sleeper, Nanoseconds limit, CancelToken token, OneShot<T> shot, T value) {
        if (co_await sleeper.sleepQuietly(limit, std::move(token)) == SleepOutcome::Elapsed) {
            shot.resolve(std::move(value));
        }
    }

    Sleeper& sleeper_;
    Nanoseconds limit_;
    OneShot<T> shot_;
    T value_;
    CancelSource running_;
};

// Waits for `shot` for at most `limit` on `sleeper`: its outcome, or `value`
// when the limit passes first (the shot is then decided with it, so later
// producers lose). Cancelling `token` ends the wait with the shot's fallback,
// as OneShot::wait does. The sleep stops as soon as the wait ends.
template <class T>
QCoro::Task<T> withDeadline(Sleeper& sleeper, Nanoseconds limit, OneShot<T> shot, T value, CancelToken token = {}) {
    Deadline<T> deadline(sleeper, limit, shot, std::move(value));
    T outcome = co_await shot.wait(std::move(token));
    deadline.cancel();
    co_return outcome;
}

}  // namespace qiv
