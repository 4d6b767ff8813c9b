#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace qiv {

// The latest of a burst of actions, at most once per interval: the first
// action after a quiet interval runs at once and starts the interval; actions
// submitted while it runs replace one another, and the last of them runs when
// it ends (starting the next interval). So a source that changes hundreds of
// times a second costs one action per interval, and its final value always
// arrives. flush() runs the waiting action now, for a caller about to change
// what the action applies to. Destroying the throttle drops the waiting
// action. Main thread only; the sleeper must outlive the throttle.
class Throttle {
public:
    Throttle(Sleeper& sleeper, Nanoseconds interval);
    ~Throttle();
    Throttle(const Throttle&) = delete;
    Throttle& operator=(const Throttle&) = delete;

    void submit(std::function<void()> action);
    void flush();
    // Drops the waiting action; the running interval stays.
    void drop();
    // Runs the waiting action now and ends the running interval, so that the
    // next action runs at once (a new source, such as a new document).
    void restart();
    bool hasPending() const;

private:
    struct Shared {
        std::function<void()> pending;
        bool inInterval = false;
    };
    static QCoro::Task<void> runInterval(std::shared_ptr<Shared> shared, Sleeper& sleeper, Nanoseconds interval,
                                         CancelToken token);

    Sleeper& sleeper_;
    Nanoseconds interval_;
    std::shared_ptr<Shared> shared_;
    CancelSource ending_;
};

}  // namespace qiv
