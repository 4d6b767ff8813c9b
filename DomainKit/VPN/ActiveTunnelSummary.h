#pragma once

#include "DomainKit/VPN/ExitIPTarget.h"
#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/TunnelProfile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// What the running tunnel reports about itself.
struct ActiveTunnelSummary {
    std::string nodeId;
    double remainingSeconds = 0;
    TunnelExpiryReason expiryReason = TunnelExpiryReason::ProfileExpired;
    std::int64_t generation = 0;
    std::optional<std::string> accountId;
    std::optional<std::string> exitIPHost;
    RouteType routeType = RouteType::Unknown;
    bool ipv6Tunneled = false;
    // How the running profile's node was chosen: a renewal asks the same way,
    // so a pinned connection stays on its pin.
    TunnelMode matchMode = TunnelMode::Auto;

    // Where the running tunnel's exit IP is looked up.
    ExitIPTarget exitIPTarget() const { return ExitIPTarget::resolve(exitIPHost, routeType); }

    bool operator==(const ActiveTunnelSummary&) const = default;
};

}  // namespace qiv
