#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Types.h"
#include "DomainKit/VPN/ActiveTunnelSummary.h"
#include "DomainKit/VPN/RenewTunnelProfileUseCase.h"
#include "DomainKit/VPN/VPNController.h"
#include "DomainKit/VPN/VPNStatus.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>

namespace qiv {

// The one owner of when a running tunnel's profile is renewed: while a tunnel
// is connected and less than `renewWithinSeconds` of its profile remain, the
// renewal use case runs, and it renews only for the signed-in account and the
// tunnel generation it read. A generation whose renewal was refused (another
// account, another node, not applied) is not tried again; a failed request is
// retried after `retryInterval`. Every wait is on the injected sleeper.
//
// Main thread only. stop() ends the loop and waits for its end; the use case,
// the controller and the sleeper must outlive that (a loop cut off by the
// destruction may still be inside one of them).
class TunnelRenewalScheduler {
public:
    static constexpr double renewWithinSeconds = 3600;
    // The longest the loop sleeps before it looks at the tunnel again (a new
    // connect brings a new profile), and the least time between two renewals.
    static constexpr std::chrono::seconds checkInterval{300};
    static constexpr std::chrono::seconds retryInterval{60};

    // What one look at the tunnel decides: renew now, or wait this long.
    struct Decision {
        bool renew = false;
        Nanoseconds wait{0};
        bool operator==(const Decision&) const = default;
    };
    // `settled`: the generation no renewal is tried for any more.
    static Decision decide(const VPNStatus& status, const std::optional<ActiveTunnelSummary>& summary,
                           std::optional<std::int64_t> settled);

    TunnelRenewalScheduler(RenewTunnelProfileUseCase& renew, VPNController& controller, Sleeper& sleeper)
        : renew_(renew), controller_(controller), sleeper_(sleeper) {}
    ~TunnelRenewalScheduler();
    TunnelRenewalScheduler(const TunnelRenewalScheduler&) = delete;
    TunnelRenewalScheduler& operator=(const TunnelRenewalScheduler&) = delete;

    // Starts the loop on the next event-loop turn; a second start does nothing.
    void start();
    // Ends the loop and waits until it has ended.
    QCoro::Task<void> stop();

private:
    QCoro::Task<void> run(CancelToken token);

    RenewTunnelProfileUseCase& renew_;
    VPNController& controller_;
    Sleeper& sleeper_;
    TaskHandle loop_;
    bool started_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
