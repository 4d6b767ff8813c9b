#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Outcome.h"
#include "CoreKit/Async/Spawn.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace qiv {

// An operation admitted with enqueue(): it can be awaited, or told to stop.
// Telling it to stop only signals its token; it still runs in its turn.
class GatedTask {
public:
    GatedTask() = default;
    GatedTask(TaskHandle task, CancelSource cancel) : task_(std::move(task)), cancel_(std::move(cancel)) {}

    void cancel() const { cancel_.cancel(); }
    bool isFinished() const { return task_.isFinished(); }
    // Completes when the operation has ended; cancelling `token` only stops this wait.
    QCoro::Task<void> join(CancelToken token = {}) const { return task_.join(std::move(token)); }

private:
    TaskHandle task_;
    CancelSource cancel_;
};

// The tunnel operations that must not overlap pass through one gate: each
// starts only after the one admitted before it has ended, in admission order.
// Unlike CoreKit's SerialGate, a caller that is cancelled does not leave the
// queue: its operation still runs in its turn, with its token cancelled, and
// decides itself what to do; so the order the tunnel sees never changes.
// Admitted operations keep running when the gate is destroyed.
class TunnelOperationGate {
public:
    using Operation = std::function<QCoro::Task<void>(CancelToken)>;

    TunnelOperationGate() = default;
    TunnelOperationGate(const TunnelOperationGate&) = delete;
    TunnelOperationGate& operator=(const TunnelOperationGate&) = delete;

    // Waits for the operation's turn and its end, and gives back what it returned
    // or threw. Cancelling `token` cancels the token the operation gets; the caller
    // still waits until the operation has ended. Never call from inside an
    // operation of the same gate: the inner one would wait for the outer.
    template <class T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>(CancelToken)> operation, CancelToken token = {}) {
        OneShot<detail::Outcome<T>> result;
        CancelSource workCancel;
        (void)admit(
            [operation = std::move(operation), result](CancelToken work) -> QCoro::Task<void> {
                result.resolve(co_await detail::capture<T>([&] { return operation(work); }));
            },
            workCancel);
        auto link = token.onCancel([workCancel] { workCancel.cancel(); });
        auto outcome = co_await result.wait();
        if constexpr (std::is_void_v<T>) {
            detail::unwrap<T>(std::move(outcome));
        } else {
            co_return detail::unwrap<T>(std::move(outcome));
        }
    }

    // Admits the operation and returns at once, before it starts. What it
    // throws is logged and goes no further.
    GatedTask enqueue(Operation operation);

private:
    TaskHandle admit(Operation operation, CancelSource cancel);

    std::mutex lock_;
    std::optional<OneShot<bool>> tail_;  // decided when the newest admitted operation has ended
};

}  // namespace qiv
