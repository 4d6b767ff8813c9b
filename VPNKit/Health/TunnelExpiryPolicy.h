#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/VPN/TunnelProfile.h"

#include <chrono>
#include <optional>
#include <string>

namespace qiv {

// What the tunnel side makes of its profile's expiry. A plain profile expiry
// never cuts a running tunnel and never refuses a start: renewing before it is
// the application's business.
namespace TunnelExpiryPolicy {

// A remaining time at or below this counts as immediate.
inline constexpr std::chrono::milliseconds immediateThreshold{1000};

enum class Decision { None };

// The server's remaining time carried over to the local clock.
Date localExpiry(Date serverExpiresAt, Date serverNow, Date localNow);
// Never below zero.
std::chrono::milliseconds remainingTime(Date now, Date expiresAt);
bool shouldDisconnectImmediately(Date now, Date expiresAt);
bool isDisconnectDue(TunnelExpiryReason reason, Date now, Date expiresAt);
Decision decision(TunnelExpiryReason reason, std::chrono::milliseconds remaining);
std::optional<std::string> startRejection(TunnelExpiryReason reason, std::chrono::milliseconds remaining);
std::string disconnectMessage(TunnelExpiryReason reason);

}  // namespace TunnelExpiryPolicy
}  // namespace qiv
