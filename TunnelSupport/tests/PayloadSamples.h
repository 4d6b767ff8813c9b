#pragma once

#include "CoreKit/JSONCoding.h"
#include "VPNKit/Config/SharedTunnelConfig.h"

#include <string>

namespace qiv::samples {

inline Date at(const char* text) {
    return *JSONCoding::parseDate(text);
}

// A configuration that passes every check of the payload.
inline SharedTunnelConfig validConfig(std::string configId = "7d4f2c1e-0a9b-4c3d-8e7f-112233445566") {
    SharedTunnelConfig config;
    config.xrayConfigJSON = R"({"outbounds":[{"protocol":"freedom","tag":"direct"}]})";
    config.network = {.mtu = 1500,
                      .ipv4Address = "198.18.0.1",
                      .ipv4SubnetMask = "255.255.0.0",
                      .dnsServers = {"1.1.1.1", "2606:4700:4700::1111"},
                      .ipv6Enabled = false};
    config.nodeId = "jp-tokyo-01";
    config.nodeName = "东京 01";
    config.serverAddress = "203.0.113.10";
    config.profileExpiresAt = at("2024-05-01T12:00:00.000Z");
    config.createdAt = at("2024-05-01T10:00:00.000Z");
    config.accountId = "acc-42";
    config.configId = std::move(configId);
    config.credentialFingerprint = "9a16dc9c76209a860c3adf02066873d4";
    config.probe = TunnelProbeParameters::defaults(RouteType::Outbound);
    return config;
}

}  // namespace qiv::samples
