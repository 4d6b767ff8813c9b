#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/VPN/ProbeTarget.h"

#include <vector>

namespace qiv {

// The backend's probe targets, valid until `expiresAt`.
struct ProbeTargets {
    std::vector<ProbeTarget> targets;
    Date expiresAt{};

    // The list is stale from its expiry instant on.
    bool isExpired(Date now) const { return expiresAt <= now; }

    bool operator==(const ProbeTargets&) const = default;
};

}  // namespace qiv
