#pragma once

#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Outcome.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace qiv {

// One shared operation in flight: the first caller starts it, callers that come
// while it runs await the same result or error. The operation runs on its own,
// so a caller that is cancelled stops waiting without stopping it for the others.
// Used from its owner thread.
template <class T>
class SharedInFlight {
    using Result = detail::Outcome<T>;
    struct Flight {
        std::vector<OneShot<Result>> waiters;
    };

public:
    bool isRunning() const { return flight_ != nullptr; }

    QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation, CancelToken token = {}) {
        OneShot<Result> result{Result{}};
        if (flight_) {
            flight_->waiters.push_back(result);
        } else {
            flight_ = std::make_shared<Flight>();
            flight_->waiters.push_back(result);
            (void)drive(std::move(operation), flight_);
        }
        Result outcome = co_await result.wait(std::move(token));
        if constexpr (std::is_void_v<T>) {
            detail::unwrap<T>(std::move(outcome));
        } else {
            co_return detail::unwrap<T>(std::move(outcome));
        }
    }

private:
    // A flight may outlive its owner: it then still answers its waiters, without touching the owner.
    QCoro::Task<void> drive(std::function<QCoro::Task<T>()> operation, std::shared_ptr<Flight> flight) {
        const auto alive = lifetime_.watch();
        Result outcome = co_await detail::capture<T>([&operation] { return operation(); });
        // A caller woken below may start the next flight at once.
        if (alive && flight_ == flight) flight_.reset();
        for (auto& waiter : flight->waiters) waiter.resolve(outcome);
    }

    std::shared_ptr<Flight> flight_;
    LifetimeGuard lifetime_;

public:
    SharedInFlight() = default;
    SharedInFlight(const SharedInFlight&) = delete;
    SharedInFlight& operator=(const SharedInFlight&) = delete;
};

}  // namespace qiv
