#pragma once

#include "DomainKit/VPN/VPNController.h"

#include <QCoro/QCoroTask>

namespace qiv {

// Before another account signs in (and before quitting) the tunnel must be down:
// disconnects it, removes its configuration and checks the status. A tunnel not
// reported down fails with vpnConfigurationFailed, so no account is switched
// under a running tunnel. The composition may replace this with a step that
// waits for the system to confirm.
class PrepareAuthenticationUseCase {
public:
    explicit PrepareAuthenticationUseCase(VPNController& vpn) : vpn_(&vpn) {}

    QCoro::Task<void> operator()() const;

private:
    VPNController* vpn_;
};

}  // namespace qiv
