#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace qiv {

// A retry waiting to run; it can be called off until it starts.
class ScheduledRetry {
public:
    virtual ~ScheduledRetry() = default;
    // Safe to call any number of times; never interrupts a started operation.
    virtual void cancel() = 0;
    // True while waiting (neither started nor cancelled).
    virtual bool isActive() const = 0;
};

// Runs an operation after a delay. Dropping the returned handle neither
// cancels nor hastens the retry.
class RetryScheduling {
public:
    virtual ~RetryScheduling() = default;
    virtual std::shared_ptr<ScheduledRetry> schedule(double delaySeconds,
                                                     std::function<QCoro::Task<void>()> operation) = 0;
};

}  // namespace qiv
