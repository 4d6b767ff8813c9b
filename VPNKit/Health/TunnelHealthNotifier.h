#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Spawn.h"
#include "VPNKit/Health/TunnelHealthVerdict.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qiv {

// Tells the application, through the tunnel program's event stream, that a
// verdict deserves a user notification; the application posts it (and owns
// the user's permission for it). Off unless the owner turns it on.
//
// Copies share the last delivery started, so the owner can wait on its copy
// for a delivery that the verdict handler's copy started.
class TunnelHealthNotifier {
public:
    static constexpr const char* identifierPrefix = "com.veltrasso.tunnel.health.";
    static constexpr bool defaultEnabled = false;
    // How long the tunnel's stop waits for a notice handed on just before it.
    static constexpr double stopWaitTimeout = 2.0;

    using EventSink = std::function<void(const std::string& identifier, const TunnelHealthNotice& notice)>;
    // A hand-over that takes a while (a write to the event stream); it runs as
    // its own task on the calling thread's event loop.
    using Delivery = std::function<QCoro::Task<void>(std::string identifier, TunnelHealthNotice notice)>;

    TunnelHealthNotifier(bool isEnabled, EventSink sink);
    // `sleeper` bounds waitForPendingDelivery and must outlive every wait.
    TunnelHealthNotifier(bool isEnabled, Delivery delivery, Sleeper& sleeper);

    static std::string identifier(TunnelHealthVerdict verdict);
    // Only an invalid credential is worth interrupting the user for.
    static bool shouldPost(TunnelHealthVerdict verdict) { return TunnelHealthVerdicts::notice(verdict).has_value(); }

    // Returns at once; an asynchronous delivery replaces (does not cancel) the
    // one started before it.
    void notifyIfNeeded(TunnelHealthVerdict verdict) const;

    // Ends when the last delivery started has finished or after `timeoutSeconds`
    // (negative counts as 0) on the sleeper, whichever comes first. Without a
    // delivery started it ends at once.
    QCoro::Task<void> waitForPendingDelivery(double timeoutSeconds) const;

private:
    struct Pending {
        std::mutex lock;
        std::optional<TaskHandle> task;
    };

    bool isEnabled_;
    EventSink sink_;
    Delivery delivery_;
    Sleeper* sleeper_ = nullptr;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace qiv
