#pragma once

#include <string>

namespace qiv {

// A notification to show. The identifier is the caller's: posting again under
// it replaces the earlier one, and it is what comes back when the user opens
// the notification. The VPN model's are "vpn.connected" and "vpn.disconnected".
struct VPNNotificationContent {
    std::string identifier;
    std::string title;
    std::string body;

    bool operator==(const VPNNotificationContent&) const = default;
};

}  // namespace qiv
