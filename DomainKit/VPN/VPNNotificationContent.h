#pragma once

#include "DomainKit/VPN/ProtectionScope.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// A notification to show. The identifier is the caller's: posting again under
// it replaces the earlier one, and it is what comes back when the user opens
// the notification. The VPN model's are "vpn.connected" and "vpn.disconnected".
struct VPNNotificationContent {
    struct Identifier {
        static constexpr std::string_view connected = "vpn.connected";
        static constexpr std::string_view disconnected = "vpn.disconnected";
        // The notifications of the signed-in account, taken away at sign-out.
        static constexpr std::array<std::string_view, 2> accountScoped{connected, disconnected};
    };

    std::string identifier;
    std::string title;
    std::string body;

    // "已连接到 <place>" (or "已连接" without a place), the scope's body.
    static VPNNotificationContent connected(const std::optional<std::string>& place, ProtectionScope scope);
    // "VPN 已断开" with `reason` as the body.
    static VPNNotificationContent disconnected(std::string reason);

    bool operator==(const VPNNotificationContent&) const = default;
};

}  // namespace qiv
