#pragma once

#include "CoreKit/WireWord.h"
#include "DomainKit/VPN/TunnelProfile.h"

#include <optional>
#include <string_view>

namespace qiv {

// "profile_expired": how the tunnel's records carry the reason.
std::string_view toWire(TunnelExpiryReason reason);
// Exact match; any other word gives nothing.
template <>
std::optional<TunnelExpiryReason> fromWire<TunnelExpiryReason>(std::string_view word);

}  // namespace qiv
