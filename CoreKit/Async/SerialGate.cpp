#include "CoreKit/Async/SerialGate.h"

#include "CoreKit/Log.h"

namespace qiv {

QCoro::Task<void> SerialGate::acquire(CancelToken token) {
    token.throwIfCancelled();
    if (!busy_ && queue_.empty()) {
        busy_ = true;
        co_return;
    }
    OneShot<bool> turn(false);
    queue_.push_back(turn);
    // The releaser hands the gate over (busy_ stays true) by resolving our turn.
    if (!co_await turn.wait(std::move(token))) throw CancelledError();
}

void SerialGate::release() {
    while (!queue_.empty()) {
        OneShot<bool> next = queue_.front();
        queue_.pop_front();
        if (next.resolve(true)) return;  // a cancelled waiter has already given its turn up
    }
    busy_ = false;
    std::vector<OneShot<bool>> drainers;
    drainers.swap(drainers_);
    for (auto& drainer : drainers) drainer.resolve(true);
}

void SerialGate::enqueue(std::function<QCoro::Task<void>()> operation) {
    (void)[](SerialGate * gate, std::function<QCoro::Task<void>()> op)->QCoro::Task<void> {
        try {
            co_await gate->run<void>(std::move(op));
        } catch (const CancelledError&) {
        } catch (const std::exception& error) {
            qCCritical(Log::app()).noquote() << QStringLiteral("串行任务失败：%1").arg(QString::fromUtf8(error.what()));
        } catch (...) {
            qCCritical(Log::app()) << "串行任务失败：未知错误";
        }
    }
    (this, std::move(operation));
}

QCoro::Task<void> SerialGate::drain() {
    if (isIdle()) co_return;
    OneShot<bool> idle(false);
    drainers_.push_back(idle);
    co_await idle;
}

}  // namespace qiv
