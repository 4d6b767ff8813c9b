#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/VPN/VPNStatus.h"

#include <QCoro/QCoroTask>

#include <optional>

#include <nlohmann/json.hpp>

namespace qiv {

// What the application's own saved VPN configuration says right now: the
// status of its connection and the provider configuration saved with it.
struct OwnTunnelState {
    VPNStatus::Kind status = VPNStatus::Kind::Invalid;
    std::optional<nlohmann::json> providerConfiguration;

    bool operator==(const OwnTunnelState&) const = default;
};

// Reads the own VPN configuration afresh on every call, so a caller that polls
// sees what the controller and the tunnel program changed meanwhile.
class OwnTunnelStateReading {
public:
    virtual ~OwnTunnelStateReading() = default;

    // None when no own configuration is saved. Throws when the saved
    // configurations cannot be read, CancelledError once `token` is cancelled.
    virtual QCoro::Task<std::optional<OwnTunnelState>> readOwn(CancelToken token) = 0;
};

}  // namespace qiv
