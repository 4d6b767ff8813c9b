#include "DataKit/Stack/StoppableRetryScheduler.h"

#include <algorithm>
#include <utility>

namespace qiv {
namespace {

// What a stopped scheduler hands out.
class RefusedRetry final : public ScheduledRetry {
public:
    void cancel() override {}
    bool isActive() const override { return false; }
};

}  // namespace

StoppableRetryScheduler::StoppableRetryScheduler(RetryScheduling& inner) : inner_(inner) {}

StoppableRetryScheduler::~StoppableRetryScheduler() {
    state_->stopped = true;
    for (const auto& weak : state_->scheduled) {
        if (const auto retry = weak.lock()) retry->cancel();
    }
}

std::shared_ptr<ScheduledRetry> StoppableRetryScheduler::schedule(double delaySeconds,
                                                                  std::function<QCoro::Task<void>()> operation) {
    if (state_->stopped) return std::make_shared<RefusedRetry>();
    auto& scheduled = state_->scheduled;
    scheduled.erase(std::remove_if(scheduled.begin(), scheduled.end(),
                                   [](const std::weak_ptr<ScheduledRetry>& weak) {
                                       const auto retry = weak.lock();
                                       return !retry || !retry->isActive();
                                   }),
                    scheduled.end());
    auto retry = inner_.schedule(
        delaySeconds, [state = state_, operation = std::move(operation)] { return runTracked(state, operation); });
    scheduled.push_back(retry);
    return retry;
}

QCoro::Task<void> StoppableRetryScheduler::runTracked(std::shared_ptr<State> state,
                                                      std::function<QCoro::Task<void>()> operation) {
    if (state->stopped) co_return;
    ++state->running;
    const auto ended = [&state] {
        if (--state->running > 0) return;
        auto waiters = std::move(state->idleWaiters);
        state->idleWaiters.clear();
        for (auto& waiter : waiters) waiter.resolve(true);
    };
    try {
        co_await operation();
    } catch (...) {
        ended();
        throw;
    }
    ended();
}

QCoro::Task<void> StoppableRetryScheduler::stop() {
    const std::shared_ptr<State> state = state_;
    state->stopped = true;
    for (const auto& weak : state->scheduled) {
        if (const auto retry = weak.lock()) retry->cancel();
    }
    state->scheduled.clear();
    while (state->running > 0) {
        OneShot<bool> idle(false);
        state->idleWaiters.push_back(idle);
        co_await idle.wait();
    }
}

void StoppableRetryScheduler::resume() {
    state_->stopped = false;
}

bool StoppableRetryScheduler::isStopped() const {
    return state_->stopped;
}

std::size_t StoppableRetryScheduler::waitingCount() const {
    return static_cast<std::size_t>(std::count_if(state_->scheduled.begin(), state_->scheduled.end(),
                                                  [](const std::weak_ptr<ScheduledRetry>& weak) {
                                                      const auto retry = weak.lock();
                                                      return retry && retry->isActive();
                                                  }));
}

std::size_t StoppableRetryScheduler::runningCount() const {
    return state_->running;
}

}  // namespace qiv
