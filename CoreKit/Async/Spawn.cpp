#include "CoreKit/Async/Spawn.h"

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/ThreadResumer.h"
#include "CoreKit/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <mutex>
#include <vector>

namespace qiv {

struct TaskHandle::State {
    CancelSource source;
    std::mutex lock;
    bool finished = false;
    std::vector<OneShot<bool>> joiners;
    QMetaObject::Connection contextWatch;

    void finish() {
        std::vector<OneShot<bool>> waiting;
        {
            std::lock_guard guard(lock);
            finished = true;
            waiting.swap(joiners);
        }
        QObject::disconnect(contextWatch);
        for (auto& joiner : waiting) joiner.resolve(true);
    }
};

namespace {

QCoro::Task<void> runSpawned(std::function<QCoro::Task<void>(CancelToken)> body,
                             std::shared_ptr<TaskHandle::State> state) {
    try {
        co_await body(state->source.token());
    } catch (const CancelledError&) {
        qCDebug(Log::app()) << "后台任务已取消";
    } catch (const std::exception& error) {
        qCCritical(Log::app()).noquote() << QStringLiteral("后台任务失败：%1").arg(QString::fromUtf8(error.what()));
    } catch (...) {
        qCCritical(Log::app()) << "后台任务失败：未知错误";
    }
    state->finish();
}

}  // namespace

void TaskHandle::cancel() const {
    if (state_) state_->source.cancel();
}

bool TaskHandle::isFinished() const {
    if (!state_) return true;
    std::lock_guard guard(state_->lock);
    return state_->finished;
}

CancelToken TaskHandle::token() const {
    return state_ ? state_->source.token() : CancelToken();
}

QCoro::Task<void> TaskHandle::join(CancelToken token) const {
    if (!state_) co_return;
    OneShot<bool> done(false);
    {
        std::lock_guard guard(state_->lock);
        if (state_->finished) co_return;
        state_->joiners.push_back(done);
    }
    if (!co_await done.wait(std::move(token))) throw CancelledError();
}

TaskHandle spawn(std::function<QCoro::Task<void>(CancelToken)> body, QObject* context, const CancelToken& parent) {
    auto state = std::make_shared<TaskHandle::State>();
    if (parent.canBeCancelled()) state->source = CancelSource::linkedTo(parent);
    // Nothing is queued once the application is closing down: the queue is
    // being emptied, under a lock a new event would wait on.
    if (QCoreApplication::closingDown()) {
        state->finish();
        return TaskHandle(std::move(state));
    }
    QPointer<QObject> guardContext = context;
    if (context) {
        std::weak_ptr<TaskHandle::State> weak = state;
        state->contextWatch = QObject::connect(context, &QObject::destroyed, [weak] {
            if (auto s = weak.lock()) s->source.cancel();
        });
    }
    QTimer::singleShot(0, detail::threadContext(),
                       [body = std::move(body), state, guardContext, hadContext = context != nullptr]() mutable {
                           if (state->source.isCancelled() || (hadContext && !guardContext)) {
                               state->finish();
                               return;
                           }
                           // The returned task is dropped on purpose: it keeps running on its own.
                           (void)runSpawned(std::move(body), state);
                       });
    return TaskHandle(std::move(state));
}

TaskHandle spawn(std::function<QCoro::Task<void>()> body, QObject* context) {
    return spawn([body = std::move(body)](CancelToken) { return body(); }, context);
}

}  // namespace qiv
