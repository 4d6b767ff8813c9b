#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/ConnectInteraction.h"
#include "DomainKit/VPN/LatencyProbing.h"
#include "DomainKit/VPN/NodeRepository.h"
#include "DomainKit/VPN/PinnedScopeCache.h"
#include "DomainKit/VPN/TunnelProfile.h"
#include "DomainKit/VPN/VPNController.h"

#include <QCoro/QCoroTask>

#include <string>

namespace qiv {

// One whole VPN connect: the account, the node selection, the permission, the
// tunnel profile and the tunnel start, within one time budget that stands
// still while the user answers. The ports must outlive the use case.
class ConnectVPNUseCase {
public:
    static constexpr int maxRetries = 2;
    static constexpr double defaultTotalTimeoutSeconds = 60;

    ConnectVPNUseCase(AccountRepository& account, NodeRepository& nodes, VPNController& controller,
                      LatencyProbing& prober, TelemetryRepository& telemetry, PinnedScopeCache* pinnedScopeCache,
                      double totalTimeoutSeconds, Sleeper& sleeper, const Clock& clock);

    // The connected tunnel's profile. `trigger` ("user" or "system") goes into
    // telemetry; `forceAuto` makes this connect automatic whatever is pinned;
    // `interaction` may be null (then no prompt is asked and no stage told).
    //
    // Pinned: no latency, TunnelRequest::pinned(); a failed tunnel start ends
    // with pinnedNodeUnreachable; noPinnedNode reloads the account and goes on
    // once automatically. Automatic: latency hints, and after a failed tunnel
    // start at most maxRetries new requests, each excluding the nodes failed so
    // far. Stages: preparing at the start; when the permission has to be
    // asked, awaitingUser (prompt, then system permission) and preparing again
    // once the system's step has ended, with the time the budget resumes;
    // nodeAssigned for each profile, retrying before each new request. Throws DomainError (the budget's end is vpnConfigurationFailed with
    // DomainError::connectTimeoutDetail), or CancelledError when `token` is
    // cancelled or the permission prompt is answered no.
    QCoro::Task<TunnelProfile> operator()(std::string trigger, bool forceAuto, ConnectInteraction* interaction,
                                          CancelToken token = {});

private:
    class Budget;

    QCoro::Task<TunnelProfile> run(std::string trigger, bool forceAuto, ConnectInteraction* interaction,
                                   CancelToken token);
    QCoro::Task<void> ensurePermission(Budget& budget, ConnectInteraction* interaction, CancelToken token);
    QCoro::Task<std::vector<LatencyHint>> measureLatency(Budget& budget, CancelToken token);
    QCoro::Task<void> track(TelemetryEvent::EventType type, TelemetryEvent::Props props);

    AccountRepository& account_;
    NodeRepository& nodes_;
    VPNController& controller_;
    LatencyProbing& prober_;
    TelemetryRepository& telemetry_;
    PinnedScopeCache* pinnedScopeCache_;
    double totalTimeoutSeconds_;
    Sleeper& sleeper_;
    const Clock& clock_;
};

}  // namespace qiv
