#pragma once

namespace qiv {

// Fixed texts of the account use cases that are not a credential rule's own.
struct AccountTexts {
    static constexpr const char* cannotKickCurrentDevice = "不能下线当前设备";
    static constexpr const char* vpnNotDown = "VPN 尚未完全断开，账号未切换。请稍后重试";
};

}  // namespace qiv
