#pragma once

namespace qiv {

// The VPN feature's own texts, in one place. Scope texts live with
// ProtectionScope, notification texts with VPNNotificationContent.
struct VPNStrings {
    // Error lines of a failed connect.
    static constexpr const char* noNodeAvailable = "暂无可用节点，请稍后重试";
    static constexpr const char* nodeUnreachable = "节点暂时连不上，请稍后重试";
    static constexpr const char* networkFailed = "网络连接失败，请检查网络后重试";
    static constexpr const char* permissionDenied = "需要允许添加 VPN 配置才能连接";
    static constexpr const char* deviceIdentityUnavailable = "暂时无法读取本机设备身份，请稍后重试";

    // Titles of the pinned-server prompt.
    static constexpr const char* pinnedServerUnavailable = "固定的服务器暂不可用";
    static constexpr const char* pinnedServerUnreachable = "固定的服务器暂时连不上";

    static constexpr const char* catalogLoadFailed = "节点加载失败";
    static constexpr const char* areasLoadFailed = "省份加载失败";

    // Pinning.
    static constexpr const char* autoFastest = "自动极速";
    static constexpr const char* pinFailedSessionChanged = "固定失败，请稍后重试";
    static constexpr const char* placeSeparator = " · ";
    static constexpr const char* speedtestInterrupted = "网络发生变化，测速已中断";

    // Server messages speak of a phone; this application runs on a computer.
    static constexpr const char* serverDeviceWord = "手机";
    static constexpr const char* localDeviceWord = "电脑";
};

}  // namespace qiv
