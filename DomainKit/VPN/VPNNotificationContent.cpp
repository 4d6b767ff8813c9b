#include "DomainKit/VPN/VPNNotificationContent.h"

namespace qiv {

VPNNotificationContent VPNNotificationContent::connected(const std::optional<std::string>& place,
                                                         ProtectionScope scope) {
    return VPNNotificationContent{
        .identifier = std::string(Identifier::connected),
        .title = place ? "已连接到 " + *place : std::string("已连接"),
        .body = std::string(textsOf(scope).notificationBody),
    };
}

VPNNotificationContent VPNNotificationContent::disconnected(std::string reason) {
    return VPNNotificationContent{
        .identifier = std::string(Identifier::disconnected),
        .title = "VPN 已断开",
        .body = std::move(reason),
    };
}

}  // namespace qiv
