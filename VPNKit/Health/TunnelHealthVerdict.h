#pragma once

#include "VPNKit/Runtime/TunnelProviderError.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// Why the health check ends a tunnel: the node keeps rejecting the credential,
// the node says it is withdrawn, or the node stays unreachable.
enum class TunnelHealthVerdict { Invalid, Retired, Unreachable };

inline constexpr std::array<TunnelHealthVerdict, 3> allHealthVerdicts{
    TunnelHealthVerdict::Invalid, TunnelHealthVerdict::Retired, TunnelHealthVerdict::Unreachable};

// "invalid", "retired", "unreachable".
std::string_view toWire(TunnelHealthVerdict verdict);

struct TunnelHealthNotice {
    std::string title;
    std::string body;
    bool operator==(const TunnelHealthNotice&) const = default;
};

namespace TunnelHealthVerdicts {
TunnelProviderError::Code errorCode(TunnelHealthVerdict verdict);
std::string disconnectMessage(TunnelHealthVerdict verdict);
// Only a credential that is no longer accepted tells the user.
std::optional<TunnelHealthNotice> notice(TunnelHealthVerdict verdict);
TunnelSystemError providerError(TunnelHealthVerdict verdict);
}  // namespace TunnelHealthVerdicts

}  // namespace qiv
