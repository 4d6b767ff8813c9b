#pragma once

#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <coroutine>
#include <functional>

namespace qiv::detail {

// A QObject living in the calling thread, used to post work back to it.
QObject* threadContext();

// Runs `fn` on the thread of `context`: at once when already there, queued otherwise.
void runOnThreadOf(QObject* context, std::function<void()> fn);

// Remembers the thread a coroutine suspended on and resumes it there: inline
// when the resuming code runs on that thread, through its event loop otherwise.
class ThreadResumer {
public:
    ThreadResumer() = default;
    static ThreadResumer forCurrentThread() {
        ThreadResumer r;
        r.context_ = threadContext();
        r.thread_ = QThread::currentThread();
        return r;
    }
    void resume(std::coroutine_handle<> handle) const;

private:
    QPointer<QObject> context_;
    QThread* thread_ = nullptr;
};

}  // namespace qiv::detail
