#pragma once

#include "DomainKit/VPN/TunnelDisconnectReason.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <optional>

namespace qiv {

// The last disconnect error the tunnel left, read back as a reason; nothing
// when there is nothing to tell. Never fails.
namespace TunnelDisconnectReasonReader {

std::optional<TunnelDisconnectReason> reason(const std::optional<TunnelSystemError>& error);

}  // namespace TunnelDisconnectReasonReader
}  // namespace qiv
