#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Async/Cancel.h"
#include "DomainKit/VPN/TunnelAuthorizationStatus.h"
#include "VPNSystem/Gate/TunnelOperationGate.h"
#include "VPNSystem/Gate/TunnelPendingClearFlag.h"
#include "VPNSystem/HandOff/TunnelConfigDelivering.h"
#include "VPNSystem/Install/TunnelProgramControlling.h"
#include "VPNSystem/Manager/TunnelManagerStoring.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace qiv {

// The tunnel controller's view of what the system allows: whether the tunnel
// program is approved and the VPN configuration installed. It refreshes that
// view, publishes every change to its subscribers, obtains both grants,
// replaces a tunnel program of another version before a connect, and retries
// an unconfirmed clear of the program's configuration store.
//
// Its collaborators must outlive it, and it must outlive the tasks it starts
// (the controller that owns it lives as long as the process).
class TunnelAuthorization {
public:
    struct Collaborators {
        TunnelProgramControlling& programControl;
        TunnelManagerStoring& managers;
        std::shared_ptr<TunnelConfigDelivering> delivery;  // none: no configuration service
        TunnelPendingClearFlag& pendingClear;
        std::optional<TunnelProgramVersion> embeddedVersion;  // none: the application carries no tunnel program
        TunnelOperationGate& gate;
    };

    explicit TunnelAuthorization(Collaborators collaborators);
    TunnelAuthorization(const TunnelAuthorization&) = delete;
    TunnelAuthorization& operator=(const TunnelAuthorization&) = delete;

    // Refreshes, publishes and returns the state. Never throws.
    QCoro::Task<TunnelAuthorizationStatus> authorizationStatus();
    // The state held now, then every publication, until the consumer cancels it.
    // Starts a refresh, and a retry of a pending store clear through the gate.
    AsyncStream<TunnelAuthorizationStatus> authorizationUpdates();
    // The refreshed state is complete. Never throws.
    QCoro::Task<bool> hasPermission();
    // Activates the tunnel program unless it is approved, then installs (saves)
    // the VPN configuration. Throws DomainError, or CancelledError once `token` is cancelled.
    QCoro::Task<void> requestPermission(CancelToken token = {});
    // Replaces an installed tunnel program of another version, when the last
    // refresh found one. Throws like requestPermission.
    QCoro::Task<void> replaceOutdatedExtensionIfNeeded(CancelToken token = {});
    // Empties the program's store when a clear is pending; the flag goes down
    // only when the program confirmed. Never throws.
    QCoro::Task<void> clearRootStoreIfPending();

    TunnelAuthorizationStatus current() const;
    bool needsReplacement() const;
    // The VPN configuration as last loaded or saved through the controller.
    std::shared_ptr<TunnelManagerHandle> cachedManager() const;
    void setCachedManager(std::shared_ptr<TunnelManagerHandle> handle);

private:
    struct State {
        std::mutex lock;
        TunnelAuthorizationStatus authorization;
        bool needsReplacement = false;
        bool activationInFlight = false;
        std::uint64_t nextSubscriber = 0;
        std::map<std::uint64_t, AsyncStream<TunnelAuthorizationStatus>> subscribers;
        std::shared_ptr<TunnelManagerHandle> cachedManager;

        // Changes the state under the lock, then delivers it to every subscriber outside it.
        template <class Change>
        TunnelAuthorizationStatus publish(Change change);
    };

    QCoro::Task<void> refreshTunnelProgramState();
    QCoro::Task<TunnelProgramApproval> activateTunnelProgram(CancelToken token);

    Collaborators collaborators_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace qiv
