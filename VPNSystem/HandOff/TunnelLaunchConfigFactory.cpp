#include "VPNSystem/HandOff/TunnelLaunchConfigFactory.h"

#include "DomainKit/DomainError.h"
#include "TunnelSupport/Routing/TunnelRouteExclusion.h"

namespace qiv::TunnelLaunchConfigFactory {

TunnelConfigPayload payload(const TunnelProfile& profile, std::string configId, Date serverNow, Date localNow,
                            XrayConfigBuilder::LogLevel logLevel) {
    std::string core;
    try {
        core = XrayConfigBuilder::build(profile, XrayConfigBuilder::InboundMode::tun(profile.tunnel.mtu), logLevel);
    } catch (const XrayConfigBuilder::BuildError& error) {
        throw DomainError::vpnConfigurationFailed(error.reason());
    }
    const Date localExpiresAt = localNow + (profile.expiresAt - serverNow);
    auto config =
        SharedTunnelConfig::fromProfile(profile, std::move(core), localExpiresAt, localNow, std::move(configId));

    std::vector<std::string> dns;
    for (const auto& server : profile.dns.systemServers) {
        if (TunnelRouteExclusion::isIPLiteral(server)) dns.push_back(server);
    }
    if (dns.empty()) dns.assign(defaultDNSServers.begin(), defaultDNSServers.end());
    config.network.dnsServers = std::move(dns);

    auto result = TunnelConfigPayload::make(std::move(config), localNow);
    try {
        (void)result.encoded();  // refused here rather than by the tunnel program
    } catch (const TunnelConfigPayloadError& error) {
        throw DomainError::vpnConfigurationFailed(error.description());
    }
    return result;
}

}  // namespace qiv::TunnelLaunchConfigFactory
