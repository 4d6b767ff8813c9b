#include "CoreKit/Async/Throttle.h"

#include <utility>

namespace qiv {

Throttle::Throttle(Sleeper& sleeper, Nanoseconds interval)
    : sleeper_(sleeper), interval_(interval), shared_(std::make_shared<Shared>()) {}

Throttle::~Throttle() {
    shared_->pending = nullptr;
    ending_.cancel();
}

void Throttle::submit(std::function<void()> action) {
    if (shared_->inInterval) {
        shared_->pending = std::move(action);
        return;
    }
    shared_->inInterval = true;
    (void)runInterval(shared_, sleeper_, interval_, ending_.token());
    action();
}

void Throttle::flush() {
    if (auto action = std::exchange(shared_->pending, nullptr)) action();
}

void Throttle::drop() {
    shared_->pending = nullptr;
}

void Throttle::restart() {
    flush();
    ending_.cancel();
    ending_ = CancelSource();
    shared_->inInterval = false;
}

bool Throttle::hasPending() const {
    return static_cast<bool>(shared_->pending);
}

// Holds the shared part only, so it may outlive the throttle until its sleep ends.
QCoro::Task<void> Throttle::runInterval(std::shared_ptr<Shared> shared, Sleeper& sleeper, Nanoseconds interval,
                                        CancelToken token) {
    while (true) {
        if (co_await sleeper.sleepQuietly(interval, token) == SleepOutcome::Cancelled) co_return;
        auto action = std::exchange(shared->pending, nullptr);
        if (!action) {
            shared->inInterval = false;
            co_return;
        }
        // The action may end the throttle; the token then says so.
        action();
        if (token.isCancelled()) co_return;
    }
}

}  // namespace qiv
