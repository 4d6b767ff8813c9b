#include "QivBrowser/Lifecycle/QuitCoordinator.h"

#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"

#include <exception>

namespace qiv {

QuitCoordinator::QuitCoordinator(Actions actions, QObject* parent) : QObject(parent), actions_(std::move(actions)) {}

QuitCoordinator::~QuitCoordinator() { lifetime_.end(); }

void QuitCoordinator::setHook(Hook hook) { hook_ = std::move(hook); }

QuitCoordinator::Reply QuitCoordinator::requestQuit() {
    if (confirmed_ || !hook_) {
        terminateNow();
        return Reply::Now;
    }
    if (pending_) return Reply::Cancel;
    pending_ = true;
    spawn([this]() -> QCoro::Task<void> { return answer(); }, this);
    return Reply::Later;
}

QCoro::Task<void> QuitCoordinator::answer() {
    const auto alive = lifetime_.watch();
    // Read again: the hook may have been replaced or removed since the request.
    Hook hook = hook_;
    if (!hook) {
        confirmed_ = true;
        pending_ = false;
        terminateNow();
        co_return;
    }
    bool succeeded = true;
    try {
        co_await hook();
    } catch (...) {
        // Whatever went wrong, the tunnel is not known to be down: stay.
        succeeded = false;
    }
    if (!alive) co_return;
    if (succeeded) {
        confirmed_ = true;
        pending_ = false;
        terminateNow();
        co_return;
    }
    qCWarning(Log::app()) << "退出被拒绝：VPN 断开尚未确认";
    // Still pending while the refusal is shown, so a request meanwhile does nothing.
    if (actions_.refuse) actions_.refuse(refusalTitle(), refusalText());
    if (!alive) co_return;
    pending_ = false;
    Q_EMIT refused();
}

void QuitCoordinator::terminateNow() {
    Q_EMIT terminating();
    if (actions_.terminate) actions_.terminate();
}

}  // namespace qiv
