#pragma once

#include "CoreKit/Async/Cancel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace qiv {

// A task started with spawn(): it can be cancelled and awaited.
class TaskHandle {
public:
    TaskHandle() = default;

    // Asks the task to stop through its token; a task that has not started yet never runs.
    void cancel() const;
    bool isFinished() const;
    CancelToken token() const;
    // Completes when the task has ended, however it ended; never throws what the task threw.
    // Cancelling `token` throws CancelledError without affecting the task.
    QCoro::Task<void> join(CancelToken token = {}) const;

    struct State;

private:
    friend TaskHandle spawn(std::function<QCoro::Task<void>(CancelToken)>, QObject*, const CancelToken&);
    explicit TaskHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Starts `body` on the next turn of the calling thread's event loop. What it
// throws is caught and logged (a cancellation quietly). When `context` is given
// and destroyed first, the task is cancelled (and does not start at all if it
// had not yet). Cancelling `parent` cancels the task.
TaskHandle spawn(std::function<QCoro::Task<void>(CancelToken)> body, QObject* context = nullptr,
                 const CancelToken& parent = {});
TaskHandle spawn(std::function<QCoro::Task<void>()> body, QObject* context = nullptr);

}  // namespace qiv
