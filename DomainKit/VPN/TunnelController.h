#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "DomainKit/VPN/TunnelAuthorizationStatus.h"
#include "DomainKit/VPN/VPNController.h"

#include <QCoro/QCoroTask>

namespace qiv {

// The VPN screens' port to the tunnel: the domain's controller plus the
// system's grants that the screens show and guide the user through.
class TunnelController : public VPNController {
public:
    // The current approval of the tunnel program and whether the VPN
    // configuration is installed.
    virtual QCoro::Task<TunnelAuthorizationStatus> authorizationStatus() = 0;
    // The status as it changes; it does not fail.
    virtual AsyncStream<TunnelAuthorizationStatus> authorizationUpdates() = 0;
    // Opens the system's page where the tunnel program is approved, where
    // the system has one.
    virtual void openTunnelProgramSettings() = 0;
};

}  // namespace qiv
