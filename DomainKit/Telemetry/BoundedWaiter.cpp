#include "DomainKit/Telemetry/BoundedWaiter.h"

#include "DomainKit/Telemetry/TelemetryRepository.h"

#include <memory>

namespace qiv {

void BoundedWaiter::install(OneShot<bool> continuation) {
    std::optional<bool> decided;
    {
        std::lock_guard guard(lock_);
        decided = result_;
        if (!decided) continuation_ = std::move(continuation);
    }
    if (decided) continuation.resolve(*decided);
}

void BoundedWaiter::track(TaskHandle task) {
    bool decided = false;
    {
        std::lock_guard guard(lock_);
        decided = result_.has_value();
        if (!decided) tasks_.push_back(task);
    }
    if (decided) task.cancel();
}

void BoundedWaiter::finish(bool completed) {
    std::optional<OneShot<bool>> continuation;
    std::vector<TaskHandle> tasks;
    {
        std::lock_guard guard(lock_);
        if (result_) return;
        result_ = completed;
        continuation.swap(continuation_);
        tasks.swap(tasks_);
    }
    for (const auto& task : tasks) task.cancel();
    if (continuation) continuation->resolve(completed);
}

QCoro::Task<bool> TelemetryRepository::flush(double timeoutSeconds, Sleeper& sleeper, CancelToken token) {
    auto waiter = std::make_shared<BoundedWaiter>();
    auto onCancel = token.onCancel([waiter] { waiter->finish(false); });
    OneShot<bool> resumer(false);
    waiter->install(resumer);
    waiter->track(spawn([this, waiter]() -> QCoro::Task<void> {
        co_await flush();
        waiter->finish(true);
    }));
    const Nanoseconds limit = durationFromSeconds(timeoutSeconds);
    waiter->track(spawn([&sleeper, limit, waiter](CancelToken taskToken) -> QCoro::Task<void> {
        // Also when the sleep is cut short: by then the answer is already decided.
        co_await sleeper.sleepQuietly(limit, taskToken);
        waiter->finish(false);
    }));
    co_return co_await resumer;
}

}  // namespace qiv
