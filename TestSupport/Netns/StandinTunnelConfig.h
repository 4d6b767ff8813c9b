#pragma once

#include "TestSupport/Netns/NetnsPair.h"
#include "VPNKit/Config/SharedTunnelConfig.h"

#include <string>

namespace qiv::test {

// A tunnel configuration the runner accepts, for a core on the namespace
// pair: the tunnel's address, `dns` as its resolver and the far side's HTTP
// server as its probe. `now` stands for the issue time; it expires a day later.
inline SharedTunnelConfig standinTunnelConfig(std::string coreConfiguration, Date now, int probeTimeoutMs,
                                              std::string dns) {
    SharedTunnelConfig config;
    config.xrayConfigJSON = std::move(coreConfiguration);
    config.network = {.mtu = 1400,
                      .ipv4Address = "172.19.0.1",
                      .ipv4SubnetMask = "255.255.255.252",
                      .dnsServers = {std::move(dns)},
                      .ipv6Enabled = false};
    config.nodeId = "test-node";
    config.nodeName = "测试节点";
    config.serverAddress = NetnsPair::farAddress;
    config.profileExpiresAt = now + std::chrono::hours(24);
    config.createdAt = now;
    config.configId = "3f0c2a51-6d7e-4b8f-9a0b-1c2d3e4f5a6b";
    config.credentialFingerprint = "9a16dc9c76209a860c3adf02066873d4";
    config.probe.urls = {std::string("http://") + NetnsPair::farAddress + "/generate_204"};
    config.probe.timeoutMs = probeTimeoutMs;
    return config;
}

}  // namespace qiv::test
