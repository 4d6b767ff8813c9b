#pragma once

#include "DomainKit/VPN/TunnelProfile.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "VPNKit/Config/XrayConfigBuilder.h"

#include <array>
#include <string>

namespace qiv {

// Turns the profile the backend issued into the payload a connect hands to the tunnel program.
namespace TunnelLaunchConfigFactory {

inline const std::array<const char*, 2> defaultDNSServers{"1.1.1.1", "8.8.8.8"};

// The core configuration for the TUN device, the profile's expiry moved to the
// local clock by the current difference between the clocks, the profile's
// system DNS servers that are address literals (else the defaults), generated
// now to the whole second. Throws DomainError (vpnConfigurationFailed) when the
// core configuration cannot be built or the payload breaks a limit.
TunnelConfigPayload payload(const TunnelProfile& profile, std::string configId, Date serverNow, Date localNow,
                            XrayConfigBuilder::LogLevel logLevel);

}  // namespace TunnelLaunchConfigFactory
}  // namespace qiv
