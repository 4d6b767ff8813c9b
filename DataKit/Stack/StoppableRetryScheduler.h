#pragma once

#include "CoreKit/Async/OneShot.h"
#include "DomainKit/Retry/RetryScheduling.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace qiv {

// A retry scheduler that can be stopped as a whole: stop() calls off every
// retry still waiting, refuses new ones, and returns once the retries already
// running have ended. Retries are scheduled on the scheduler it wraps. Used
// from one thread; a retry that outlives the scheduler touches nothing of it.
class StoppableRetryScheduler final : public RetryScheduling {
public:
    explicit StoppableRetryScheduler(RetryScheduling& inner);
    ~StoppableRetryScheduler() override;

    // While stopped: a handle that is not active, and nothing runs.
    std::shared_ptr<ScheduledRetry> schedule(double delaySeconds,
                                             std::function<QCoro::Task<void>()> operation) override;

    QCoro::Task<void> stop();
    // Accepts retries again.
    void resume();

    bool isStopped() const;
    // Retries waiting (scheduled, neither started nor called off).
    std::size_t waitingCount() const;
    std::size_t runningCount() const;

private:
    struct State {
        bool stopped = false;
        std::size_t running = 0;
        std::vector<std::weak_ptr<ScheduledRetry>> scheduled;
        std::vector<OneShot<bool>> idleWaiters;
    };
    static QCoro::Task<void> runTracked(std::shared_ptr<State> state, std::function<QCoro::Task<void>()> operation);

    RetryScheduling& inner_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace qiv
