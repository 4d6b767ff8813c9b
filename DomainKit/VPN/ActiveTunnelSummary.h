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

    // Where the running tunnel's exit IP is looked up.
    ExitIPTarget exitIPTarget() const { return ExitIPTarget::resolve(exitIPHost, routeType); }

    bool operator==(const ActiveTunnelSummary&) const = default;
};

}  // namespace qiv
