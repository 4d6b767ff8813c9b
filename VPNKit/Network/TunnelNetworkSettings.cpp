#include "VPNKit/Network/TunnelNetworkSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace qiv::TunnelNetworkSettingsFactory {
namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

bool isIPAddressLiteral(std::string_view text) {
    if (text.empty()) return false;
    const std::string copy(text);
    in_addr v4{};
    in6_addr v6{};
    return ::inet_pton(AF_INET, copy.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, copy.c_str(), &v6) == 1;
}

std::string tunnelRemoteAddress(std::string_view serverAddress) {
    std::string_view text = trimmed(serverAddress);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    return std::string(isIPAddressLiteral(text) ? text : fallbackRemoteAddress);
}

TunnelNetworkSettings makeSettings(const SharedTunnelConfig& config) {
    TunnelNetworkSettings settings;
    settings.remoteAddress = tunnelRemoteAddress(config.serverAddress);
    settings.ipv4Address = config.network.ipv4Address;
    settings.ipv4SubnetMask = config.network.ipv4SubnetMask;
    settings.ipv4Routes = {{"0.0.0.0/0", false}};
    if (config.network.ipv6Enabled) {
        settings.ipv6 = TunnelNetworkSettings::IPv6{std::string(ipv6Address), ipv6PrefixLength};
        settings.ipv6Routes = {{"::/0", false}};
    } else {
        // Claimed but unreachable: never left to bypass the tunnel.
        settings.ipv6Routes = {{"::/0", true}};
    }
    if (!config.network.dnsServers.empty()) settings.dns = TunnelNetworkSettings::DNS{config.network.dnsServers, {""}};
    settings.mtu = config.network.mtu;
    return settings;
}

}  // namespace qiv::TunnelNetworkSettingsFactory
