#include "BrowserFeature/Rules/BrowserVPNStatus.h"

#include "CoreKit/Unicode.h"

namespace qiv {

std::string_view toWire(BrowserVPNScope scope) {
    switch (scope) {
        case BrowserVPNScope::Global: return "global";
        case BrowserVPNScope::Rule: return "rule";
        case BrowserVPNScope::InboundCN: return "inboundCN";
    }
    return "rule";
}

template <>
std::optional<BrowserVPNScope> fromWire<BrowserVPNScope>(std::string_view word) {
    for (const auto scope : {BrowserVPNScope::Global, BrowserVPNScope::Rule, BrowserVPNScope::InboundCN}) {
        if (toWire(scope) == word) return scope;
    }
    return std::nullopt;
}

std::string_view connectedPill(BrowserVPNScope scope) {
    switch (scope) {
        case BrowserVPNScope::Global: return "VPN 已连接 · 真实 IP 已隐藏";
        case BrowserVPNScope::Rule: return "VPN 已连接 · 海外流量已加密";
        case BrowserVPNScope::InboundCN: return "VPN 已连接 · 回国专线";
    }
    return {};
}

std::string_view incognitoProtection(BrowserVPNScope scope) {
    switch (scope) {
        case BrowserVPNScope::Global: return "网络服务商也无法查看你访问了哪些网站";
        case BrowserVPNScope::Rule: return "网络服务商无法查看你访问了哪些海外网站";
        case BrowserVPNScope::InboundCN: return "访问国内服务经回国专线加密";
    }
    return {};
}

std::optional<std::string> BrowserVPNStatus::addressChip() const {
    if (phase != Phase::Connected) return std::nullopt;
    std::string chip = "VPN 加速中";
    if (!regionName) return chip;
    const std::string name = unicode::trimWhitespace(*regionName);
    if (name.empty()) return chip;
    return chip + " · " + name;
}

IncognitoVPNCard BrowserVPNStatus::incognitoCard() const {
    const std::string protection(incognitoProtection(scope));
    const std::string whenOn = "开启 VPN 后，" + protection;
    switch (phase) {
        case Phase::Disconnected: return {IncognitoVPNCard::Tone::Warning, "VPN 未开启", whenOn, canConnect};
        case Phase::Connecting: return {IncognitoVPNCard::Tone::Protected, "VPN 连接中…", whenOn, false};
        case Phase::Connected: break;
    }
    const std::string detail =
        regionName && !regionName->empty() ? "出口 IP 为" + *regionName + "节点 · " + protection : protection;
    return {IncognitoVPNCard::Tone::Protected, "VPN 已开启", detail, false};
}

}  // namespace qiv
