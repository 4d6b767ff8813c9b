#pragma once

#include "CoreKit/WireWord.h"
#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/TunnelProfile.h"

#include <array>

#include <optional>
#include <string_view>

namespace qiv {

// What traffic the VPN protects: everything, by rule, or only traffic into
// the mainland.
enum class ProtectionScope {
    Global,     // "global"
    Rule,       // "rule"
    InboundCN,  // "inbound_cn"
};

// Every scope, in declaration order.
inline constexpr std::array<ProtectionScope, 3> allProtectionScopes{
    ProtectionScope::Global, ProtectionScope::Rule, ProtectionScope::InboundCN};

// The scope of a connection: an inbound line is inbound whatever its routing
// mode; otherwise the routing mode decides.
ProtectionScope protectionScopeFrom(TunnelProfile::RoutingMode mode, RouteType routeType);

// Every text that depends on the scope, in one row per scope.
struct ProtectionScopeTexts {
    std::string_view connectedPill;            // status pill while connected
    std::string_view idleDetail;               // detail line while idle without error
    std::string_view connectedSuffix;          // end of the detail line while connected
    std::string_view dnsConnected;             // DNS row while connected
    std::string_view modeLabel;                // short name of the mode
    std::string_view notificationBody;         // body of the "connected" notification
    std::string_view ipProtectionStatus;       // one-line IP protection state
    std::string_view protectedTraffic;         // which traffic is protected
    std::string_view ipProtectionExplanation;  // the IP-protection explanation
};

const ProtectionScopeTexts& textsOf(ProtectionScope scope);

// The user never picks the scope: it follows from the profile the backend issues.
inline constexpr std::string_view protectionScopeModeHelp = "分流模式由服务端配置";

std::string_view toWire(ProtectionScope scope);
// Exact match of the three words; any other word (a case name, another
// capitalisation) gives nothing.
template <>
std::optional<ProtectionScope> fromWire<ProtectionScope>(std::string_view word);

}  // namespace qiv
