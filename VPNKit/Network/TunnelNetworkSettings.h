#pragma once

#include "VPNKit/Config/SharedTunnelConfig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// What the tunnel program applies to its TUN link and routing table. All
// traffic goes into the tunnel; the node's own addresses are excluded
// elsewhere. Without IPv6 the value still claims the IPv6 default, as
// unreachable, so IPv6 traffic fails at once instead of leaving beside the tunnel.
struct TunnelNetworkSettings {
    struct Route {
        std::string destination;  // "0.0.0.0/0", "::/0"
        bool unreachable = false;
        bool operator==(const Route&) const = default;
    };
    struct IPv6 {
        std::string address;
        int prefixLength = 0;
        bool operator==(const IPv6&) const = default;
    };
    struct DNS {
        std::vector<std::string> servers;
        // One empty domain: every query goes to these servers.
        std::vector<std::string> matchDomains;
        bool operator==(const DNS&) const = default;
    };

    std::string remoteAddress;
    std::string ipv4Address;
    std::string ipv4SubnetMask;
    std::vector<Route> ipv4Routes;
    std::optional<IPv6> ipv6;
    std::vector<Route> ipv6Routes;
    std::optional<DNS> dns;
    std::int64_t mtu = 0;

    bool operator==(const TunnelNetworkSettings&) const = default;
};

namespace TunnelNetworkSettingsFactory {

inline constexpr std::string_view fallbackRemoteAddress = "127.0.0.1";
inline constexpr std::string_view ipv6Address = "fd66:7665:7475::1";
inline constexpr int ipv6PrefixLength = 64;

// Never fails: the payload was validated when it arrived.
TunnelNetworkSettings makeSettings(const SharedTunnelConfig& config);
std::string tunnelRemoteAddress(std::string_view serverAddress);
bool isIPAddressLiteral(std::string_view text);

}  // namespace TunnelNetworkSettingsFactory
}  // namespace qiv
