#include "VPNSystem/Gate/TunnelOperationGate.h"

namespace qiv {

TaskHandle TunnelOperationGate::admit(Operation operation, CancelSource cancel) {
    OneShot<bool> finished(true);
    std::optional<OneShot<bool>> previous;
    {
        std::lock_guard guard(lock_);
        previous = std::exchange(tail_, finished);
    }
    // The spawned task itself is never cancelled, so it always starts, waits for
    // its predecessor and runs; only the operation's own token carries a cancellation.
    return spawn([operation = std::move(operation), cancel, previous, finished](CancelToken) -> QCoro::Task<void> {
        if (previous) co_await previous->wait();
        try {
            co_await operation(cancel.token());
        } catch (...) {
            finished.resolve(true);
            throw;
        }
        finished.resolve(true);
    });
}

GatedTask TunnelOperationGate::enqueue(Operation operation) {
    CancelSource cancel;
    return GatedTask(admit(std::move(operation), cancel), cancel);
}

}  // namespace qiv
