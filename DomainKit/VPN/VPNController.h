#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Types.h"
#include "DomainKit/VPN/ActiveTunnelSummary.h"
#include "DomainKit/VPN/TunnelDisconnectReason.h"
#include "DomainKit/VPN/TunnelProfile.h"
#include "DomainKit/VPN/VPNStatus.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

namespace qiv {

// The domain's port to the system tunnel. The operations that may fail throw
// DomainError, or CancelledError once `token` is cancelled.
class VPNController {
public:
    virtual ~VPNController() = default;

    // Brings the tunnel up with `profile`; returns once it is connected.
    virtual QCoro::Task<void> connect(TunnelProfile profile, CancelToken token = {}) = 0;
    // The same within `timeLimit`; by default the limit is left to the caller.
    virtual QCoro::Task<void> connect(TunnelProfile profile, Nanoseconds timeLimit, CancelToken token = {}) {
        (void)timeLimit;
        return connect(std::move(profile), std::move(token));
    }
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Asks the system for the VPN permission (its dialog may come up).
    virtual QCoro::Task<void> requestPermission(CancelToken token = {}) = 0;
    virtual QCoro::Task<void> disconnect() = 0;
    virtual QCoro::Task<void> disconnectAndRemoveConfiguration() = 0;
    // Hands a renewed profile to the running tunnel of `generation`; false when
    // it was not applied (another generation, another account, no tunnel).
    // Throws DomainError when the configuration cannot be built.
    virtual QCoro::Task<bool> updateActiveProfile(TunnelProfile profile, std::int64_t generation) = 0;
    // None when no tunnel runs.
    virtual QCoro::Task<std::optional<ActiveTunnelSummary>> activeTunnelSummary() = 0;
    virtual QCoro::Task<std::optional<TunnelDisconnectReason>> lastDisconnectReason() = 0;
    virtual QCoro::Task<VPNStatus> currentStatus() = 0;
    // Every status change from now on; it does not fail.
    virtual AsyncStream<VPNStatus> statusStream() = 0;
};

}  // namespace qiv
