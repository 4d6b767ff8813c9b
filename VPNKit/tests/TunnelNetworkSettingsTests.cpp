#include "VPNKit/Network/TunnelFileDescriptor.h"
#include "VPNKit/Network/TunnelNetworkSettings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>

namespace qiv {
namespace {

namespace Factory = TunnelNetworkSettingsFactory;
using Settings = TunnelNetworkSettings;

SharedTunnelConfig tunnelNetworkSettingsConfig(bool ipv6, std::vector<std::string> dns) {
    SharedTunnelConfig result;
    result.serverAddress = " 203.0.113.10\n";
    result.network = {.mtu = 1400,
                      .ipv4Address = "198.18.0.1",
                      .ipv4SubnetMask = "255.255.0.0",
                      .dnsServers = std::move(dns),
                      .ipv6Enabled = ipv6};
    return result;
}

TEST(TunnelNetworkSettings, RemoteAddress) {
    struct Case {
        const char* server;
        const char* remote;
    };
    const Case cases[] = {
        {"203.0.113.10", "203.0.113.10"},
        {"  203.0.113.10 \n", "203.0.113.10"},
        {"[2001:db8::1]", "2001:db8::1"},
        {"2001:db8::1", "2001:db8::1"},
        {"node.example", "127.0.0.1"},
        {"[node.example]", "127.0.0.1"},
        {"[]", "127.0.0.1"},
        {"", "127.0.0.1"},
        {"[203.0.113.10", "127.0.0.1"},
        {"203.0.113.256", "127.0.0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Factory::tunnelRemoteAddress(c.server), c.remote) << c.server;
}

TEST(TunnelNetworkSettings, AllTrafficGoesIntoTheTunnel) {
    const Settings v4only = Factory::makeSettings(tunnelNetworkSettingsConfig(false, {}));
    EXPECT_EQ(v4only.remoteAddress, "203.0.113.10");
    EXPECT_EQ(v4only.ipv4Address, "198.18.0.1");
    EXPECT_EQ(v4only.ipv4SubnetMask, "255.255.0.0");
    EXPECT_EQ(v4only.ipv4Routes, (std::vector<Settings::Route>{{"0.0.0.0/0", false}}));
    EXPECT_EQ(v4only.ipv6, std::nullopt) << "no IPv6 address without IPv6";
    EXPECT_EQ(v4only.ipv6Routes, (std::vector<Settings::Route>{{"::/0", true}}))
        << "IPv6 is unreachable through the tunnel, never left to bypass it";
    EXPECT_EQ(v4only.dns, std::nullopt);
    EXPECT_EQ(v4only.mtu, 1400);

    const Settings dual = Factory::makeSettings(tunnelNetworkSettingsConfig(true, {"1.1.1.1", "2606:4700:4700::1111"}));
    EXPECT_EQ(dual.ipv6, (Settings::IPv6{"fd66:7665:7475::1", 64}));
    EXPECT_EQ(dual.ipv6Routes, (std::vector<Settings::Route>{{"::/0", false}}));
    ASSERT_TRUE(dual.dns.has_value());
    EXPECT_EQ(dual.dns->servers, (std::vector<std::string>{"1.1.1.1", "2606:4700:4700::1111"}));
    EXPECT_EQ(dual.dns->matchDomains, std::vector<std::string>{""});
}

TEST(TunnelFileDescriptor, TakesTheLowestMatchingDescriptor) {
    const std::map<int, std::string> names{{7, "other0"}, {9, "qiv1"}, {12, "qiv0"}, {1024, "qiv9"}};
    std::vector<int> asked;
    const auto fake = [&](int fd) -> std::optional<std::string> {
        asked.push_back(fd);
        const auto found = names.find(fd);
        return found == names.end() ? std::nullopt : std::optional(found->second);
    };
    EXPECT_EQ(TunnelFileDescriptor::locate("qiv", fake), 9);
    EXPECT_EQ(asked.size(), 10u) << "stops at the first match";
    EXPECT_EQ(TunnelFileDescriptor::locate("qiv9", fake), 1024) << "1024 is still scanned";
    EXPECT_EQ(TunnelFileDescriptor::locate("none", fake), std::nullopt);
    EXPECT_EQ(asked.back(), 1024);
}

TEST(TunnelFileDescriptor, OrdinaryDescriptorsAreNoTunnel) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(TunnelFileDescriptor::tunInterfaceName(fd), std::nullopt);
    EXPECT_EQ(TunnelFileDescriptor::tunInterfaceName(-1), std::nullopt);
    ::close(fd);
}

}  // namespace
}  // namespace qiv
