#pragma once

#include "DomainKit/VPN/TunnelRequest.h"

#include <optional>
#include <string>

namespace qiv {

// The node selection of one connect: automatic, or pinned (with the node id
// when a single node is pinned).
struct ResolvedTunnelMode {
    TunnelMode mode = TunnelMode::Auto;
    std::optional<std::string> pinnedNodeId;

    bool operator==(const ResolvedTunnelMode&) const = default;
};

}  // namespace qiv
