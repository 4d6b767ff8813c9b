#pragma once

#include "CoreKit/Types.h"
#include "VPNKit/Runtime/TunnelConnectionStatus.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <cstdint>
#include <optional>

namespace qiv {

// What a tunnel is doing, as one value from the tunnel program's socket to the
// controllers: its connection status and when it last became connected. The
// program also names the start the status belongs to and, once that start's
// tunnel is down after an error, the error: so a controller tells the end of
// its own start from a status left from before it, without asking again.
struct TunnelStatus {
    TunnelConnectionStatus status = TunnelConnectionStatus::Invalid;
    std::optional<Date> connectedDate;
    std::optional<std::uint64_t> startSequence = std::nullopt;
    std::optional<TunnelSystemError> disconnectError = std::nullopt;

    bool operator==(const TunnelStatus&) const = default;
};

}  // namespace qiv
