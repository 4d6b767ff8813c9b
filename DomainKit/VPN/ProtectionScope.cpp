#include "DomainKit/VPN/ProtectionScope.h"

#include "CoreKit/WordTable.h"

namespace qiv {

namespace {

constexpr WordTable<ProtectionScope, 3> protectionScopeWords{{{
    {ProtectionScope::Global, "global"},
    {ProtectionScope::Rule, "rule"},
    {ProtectionScope::InboundCN, "inbound_cn"},
}}};
static_assert(protectionScopeWords.isOneToOne());

constexpr ProtectionScopeTexts globalTexts{
    .connectedPill = "已连接 · 真实 IP 已隐藏",
    .idleDetail = "连接后将为你隐藏真实 IP 并加密全部流量",
    .connectedSuffix = "加密传输中",
    .dnsConnected = "已生效",
    .modeLabel = "全局加速",
    .notificationBody = "真实 IP 已隐藏",
    .ipProtectionStatus = "真实 IP 已隐藏",
    .protectedTraffic = "全部流量",
    .ipProtectionExplanation = "连接 VPN 后，网站只能看到节点的出口 IP，你的真实 IP 与浏览内容由加密隧道保护。",
};

constexpr ProtectionScopeTexts ruleTexts{
    .connectedPill = "已连接 · 海外流量已加密",
    .idleDetail = "连接后访问海外网站将隐藏真实 IP 并加密传输",
    .connectedSuffix = "海外流量加密中",
    .dnsConnected = "已生效",
    .modeLabel = "智能分流",
    .notificationBody = "海外流量已加密",
    .ipProtectionStatus = "访问海外网站时已隐藏真实 IP",
    .protectedTraffic = "海外网站",
    .ipProtectionExplanation = "海外网站只能看到节点的出口 IP；国内网站为保证速度直接连接，对方可以看到你的真实 IP。",
};

constexpr ProtectionScopeTexts inboundTexts{
    .connectedPill = "已连接 · 回国专线",
    .idleDetail = "连接后访问国内服务将经回国专线加密传输",
    .connectedSuffix = "国内服务加密中",
    .dnsConnected = "国内服务已生效",
    .modeLabel = "回国专线",
    .notificationBody = "回国专线已连接",
    .ipProtectionStatus = "访问国内服务时使用中国大陆出口 IP",
    .protectedTraffic = "国内服务",
    .ipProtectionExplanation =
        "国内视频、音乐、银行等服务经回国专线访问，对方看到的是中国大陆出口 IP；其他网站直接连接，对方可以看到你的真实 IP。",
};

}  // namespace

ProtectionScope protectionScopeFrom(TunnelProfile::RoutingMode mode, RouteType routeType) {
    if (routeType == RouteType::InboundCN) return ProtectionScope::InboundCN;
    return mode == TunnelProfile::RoutingMode::Global ? ProtectionScope::Global : ProtectionScope::Rule;
}

const ProtectionScopeTexts& textsOf(ProtectionScope scope) {
    switch (scope) {
        case ProtectionScope::Global: return globalTexts;
        case ProtectionScope::Rule: return ruleTexts;
        case ProtectionScope::InboundCN: return inboundTexts;
    }
    return ruleTexts;
}

std::string_view toWire(ProtectionScope scope) {
    return protectionScopeWords.word(scope);
}

template <>
std::optional<ProtectionScope> fromWire<ProtectionScope>(std::string_view word) {
    return protectionScopeWords.value(word);
}

}  // namespace qiv
