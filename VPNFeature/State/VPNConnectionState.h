#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/ProtectionScope.h"
#include "DomainKit/VPN/TunnelAuthorizationStatus.h"
#include "DomainKit/VPN/TunnelProfile.h"
#include "VPNFeature/State/VPNConnectionPhase.h"
#include "VPNFeature/State/VPNPrompt.h"

#include <QtCore/QString>

#include <optional>

namespace qiv {

// What the connection holds: its phase and what the running connection is,
// the page's error line and toast, the prompt shown, the authorization and
// the rate limit.
struct VPNConnectionState {
    VPNConnectionPhase phase = VPNConnectionPhase::idle();
    ProtectionScope scope = ProtectionScope::Rule;
    std::optional<Node> activeNode;
    std::optional<TunnelProfile::RoutingMode> activeRoutingMode;
    std::optional<Date> connectedSince;
    double frozenElapsed = 0;  // seconds shown while disconnecting
    std::optional<Date> connectStartedAt;
    std::optional<QString> errorMessage;
    std::optional<QString> toastMessage;
    std::optional<VPNPrompt> prompt;
    bool promptPresentedOverTyping = false;
    TunnelAuthorizationStatus authorization;
    std::optional<Date> rateLimitedUntil;
    int failureCount = 0;
    bool presentsPromptsInWindowLayer = false;

    bool operator==(const VPNConnectionState&) const = default;

    // Connecting is refused at `now`.
    bool isRateLimited(Date now) const { return rateLimitedUntil && now < *rateLimitedUntil; }
    // The administrator's authorization is being waited for.
    bool isAuthorizationInProgress() const {
        return phase == VPNConnectionPhase::awaitingUser(ConnectUserStep::SystemPermission);
    }
};

}  // namespace qiv
