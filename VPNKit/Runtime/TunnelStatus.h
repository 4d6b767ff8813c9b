#pragma once

#include "CoreKit/Types.h"
#include "VPNKit/Runtime/TunnelConnectionStatus.h"

#include <optional>

namespace qiv {

// What a tunnel is doing, as one value from the tunnel program's socket to the
// controllers: its connection status and when it last became connected.
struct TunnelStatus {
    TunnelConnectionStatus status = TunnelConnectionStatus::Invalid;
    std::optional<Date> connectedDate;

    bool operator==(const TunnelStatus&) const = default;
};

}  // namespace qiv
