#pragma once

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Outcome.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qiv {

// Runs one operation at a time, in the order they arrive (FIFO), like a serial
// executor. A failing operation affects only its own caller. Used from its
// owner thread; the gate must outlive the operations it runs.
class SerialGate {
public:
    SerialGate() = default;
    SerialGate(const SerialGate&) = delete;
    SerialGate& operator=(const SerialGate&) = delete;

    // Waits for its turn, runs `operation` and gives back what it returned or threw.
    // Cancelling `token` while still waiting throws CancelledError and gives the turn up.
    template <class T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation, CancelToken token = {}) {
        co_await acquire(std::move(token));
        auto outcome = co_await detail::capture<T>([&operation] { return operation(); });
        release();
        if constexpr (std::is_void_v<T>) {
            detail::unwrap<T>(std::move(outcome));
        } else {
            co_return detail::unwrap<T>(std::move(outcome));
        }
    }

    // Queues `operation` without waiting for it; what it throws is logged.
    void enqueue(std::function<QCoro::Task<void>()> operation);

    // Completes once nothing is running or waiting.
    QCoro::Task<void> drain();

    bool isIdle() const { return !busy_ && queue_.empty(); }

private:
    QCoro::Task<void> acquire(CancelToken token);
    void release();

    bool busy_ = false;
    std::deque<OneShot<bool>> queue_;
    std::vector<OneShot<bool>> drainers_;
};

}  // namespace qiv
