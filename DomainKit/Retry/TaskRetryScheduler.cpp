#include "DomainKit/Retry/TaskRetryScheduler.h"

#include "CoreKit/Async/Spawn.h"

#include <mutex>

namespace qiv {
namespace {

// waiting -> started (about to run) or waiting -> cancelled; both final. The
// lock makes "run or cancel" one atomic choice.
class TaskScheduledRetry final : public ScheduledRetry {
public:
    enum class Phase { Waiting, Started, Cancelled };

    void attach(TaskHandle task) {
        Phase phase;
        {
            std::lock_guard guard(lock_);
            task_ = task;
            phase = phase_;
        }
        if (phase == Phase::Cancelled) task.cancel();
    }

    void cancel() override {
        TaskHandle task;
        {
            std::lock_guard guard(lock_);
            if (phase_ != Phase::Waiting) return;
            phase_ = Phase::Cancelled;
            task = task_;
        }
        task.cancel();
    }

    bool isActive() const override {
        std::lock_guard guard(lock_);
        return phase_ == Phase::Waiting;
    }

    // True when the operation may run now.
    bool start() {
        std::lock_guard guard(lock_);
        if (phase_ != Phase::Waiting) return false;
        phase_ = Phase::Started;
        return true;
    }

private:
    mutable std::mutex lock_;
    Phase phase_ = Phase::Waiting;
    TaskHandle task_;
};

}  // namespace

std::shared_ptr<ScheduledRetry> TaskRetryScheduler::schedule(double delaySeconds,
                                                             std::function<QCoro::Task<void>()> operation) {
    auto retry = std::make_shared<TaskScheduledRetry>();
    const Nanoseconds delay = durationFromSeconds(delaySeconds);
    // The task keeps the handle alive, so a dropped handle still runs when due.
    retry->attach(spawn(
        [&sleeper = sleeper_, delay, retry, operation = std::move(operation)](CancelToken token) -> QCoro::Task<void> {
            // An interrupted sleep counts as finished: the phase decides.
            co_await sleeper.sleepQuietly(delay, token);
            if (!retry->start()) co_return;
            co_await operation();
        }));
    return retry;
}

}  // namespace qiv
