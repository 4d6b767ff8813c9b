#pragma once

#include "CoreKit/Async/Clock.h"
#include "DomainKit/Retry/RetryScheduling.h"

namespace qiv {

// Each retry is an independent task on the calling thread's event loop that
// sleeps on the injected sleeper and then runs the operation.
class TaskRetryScheduler final : public RetryScheduling {
public:
    explicit TaskRetryScheduler(Sleeper& sleeper) : sleeper_(sleeper) {}

    std::shared_ptr<ScheduledRetry> schedule(double delaySeconds,
                                             std::function<QCoro::Task<void>()> operation) override;

private:
    Sleeper& sleeper_;
};

}  // namespace qiv
