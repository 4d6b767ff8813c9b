#include "CoreKit/Async/ThreadResumer.h"

#include <QtCore/QMetaObject>

#include <memory>

namespace qiv::detail {

QObject* threadContext() {
    thread_local std::unique_ptr<QObject> context = std::make_unique<QObject>();
    return context.get();
}

void runOnThreadOf(QObject* context, std::function<void()> fn) {
    if (!context || context->thread() == QThread::currentThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void ThreadResumer::resume(std::coroutine_handle<> handle) const {
    if (QThread::currentThread() == thread_ || !context_) {
        handle.resume();
        return;
    }
    QMetaObject::invokeMethod(
        context_.data(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

}  // namespace qiv::detail
