#include "VPNKit/Health/TunnelHealthNotifier.h"

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Log.h"

namespace qiv {

namespace {

void logFailure(const std::string& what) {
    qCCritical(Log::tunnel()).noquote() << QString::fromStdString("发送连接失效通知失败：" + what);
}

QCoro::Task<void> deliver(TunnelHealthNotifier::Delivery delivery, std::string identifier, TunnelHealthNotice notice) {
    try {
        co_await delivery(std::move(identifier), std::move(notice));
    } catch (const CancelledError&) {
        throw;
    } catch (const std::exception& error) {
        logFailure(error.what());
    }
}

QCoro::Task<void> resumeAfterDelivery(TaskHandle delivery, OneShot<bool> gate, CancelToken token) {
    try {
        co_await delivery.join(token);
    } catch (const CancelledError&) {
        co_return;
    }
    gate.resolve(true);
}

// Resumes the gate also when the sleep is cut short, so the waiter never
// outlasts its bound.
QCoro::Task<void> resumeAfterSleep(Sleeper& sleeper, Nanoseconds bound, OneShot<bool> gate, CancelToken token) {
    (void)co_await sleeper.sleepQuietly(bound, token);
    gate.resolve(true);
}

}  // namespace

TunnelHealthNotifier::TunnelHealthNotifier(bool isEnabled, EventSink sink)
    : isEnabled_(isEnabled), sink_(std::move(sink)) {}

TunnelHealthNotifier::TunnelHealthNotifier(bool isEnabled, Delivery delivery, Sleeper& sleeper)
    : isEnabled_(isEnabled), delivery_(std::move(delivery)), sleeper_(&sleeper) {}

std::string TunnelHealthNotifier::identifier(TunnelHealthVerdict verdict) {
    return identifierPrefix + std::string(toWire(verdict));
}

void TunnelHealthNotifier::notifyIfNeeded(TunnelHealthVerdict verdict) const {
    if (!isEnabled_ || (!sink_ && !delivery_)) return;
    const auto notice = TunnelHealthVerdicts::notice(verdict);
    if (!notice) return;
    if (delivery_) {
        auto task = spawn([delivery = delivery_, id = identifier(verdict), notice = *notice]() {
            return deliver(delivery, id, notice);
        });
        std::lock_guard guard(pending_->lock);
        pending_->task = std::move(task);
        return;
    }
    try {
        sink_(identifier(verdict), *notice);
    } catch (const std::exception& error) {
        logFailure(error.what());
    }
}

QCoro::Task<void> TunnelHealthNotifier::waitForPendingDelivery(double timeoutSeconds) const {
    std::optional<TaskHandle> pending;
    {
        std::lock_guard guard(pending_->lock);
        pending = pending_->task;
    }
    if (!pending || !sleeper_) co_return;
    OneShot<bool> gate(true);
    Sleeper& sleeper = *sleeper_;
    const Nanoseconds bound = durationFromSeconds(timeoutSeconds);
    const auto joiner = spawn(
        [pending = *pending, gate](CancelToken token) { return resumeAfterDelivery(pending, gate, std::move(token)); });
    const auto timer = spawn([&sleeper, bound, gate](CancelToken token) {
        return resumeAfterSleep(sleeper, bound, gate, std::move(token));
    });
    co_await gate;
    // The loser has nothing left to do; stopping it keeps no timer (or
    // reference to the sleeper) alive past the wait.
    joiner.cancel();
    timer.cancel();
}

}  // namespace qiv
