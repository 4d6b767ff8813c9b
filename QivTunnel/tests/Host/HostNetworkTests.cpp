#include "QivTunnel/Host/CoreProcess.h"
#include "QivTunnel/Host/HostRouting.h"
#include "QivTunnel/Host/TunBoundProbeEngine.h"
#include "QivTunnel/Host/TunDevice.h"
#include "TestSupport/Netns/CoreUserTools.h"
#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/NetnsTest.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

TunnelNetworkSettings settingsWithout6() {
    TunnelNetworkSettings settings;
    settings.ipv4Address = "172.19.0.1";
    settings.ipv4SubnetMask = "255.255.255.252";
    settings.mtu = 1400;
    return settings;
}

TEST(TunDevice, PrefixLengthOfMasks) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"255.255.255.0", 24}, {"255.255.255.252", 30}, {"255.255.255.255", 32}, {"0.0.0.0", 0},
        {"255.0.255.0", -1},   {"255.255.255.1", -1},   {"not a mask", -1},      {"", -1},
    };
    for (const auto& [mask, expected] : cases) EXPECT_EQ(TunDevice::prefixLength(mask), expected) << mask;
}

TEST(HostNetworkEndToEnd, TunLinkGetsItsAddressMTUAndNoIPv6) {
    QIV_RUN_IN_NETNS();
    TunDevice tun = TunDevice::open();
    tun.configure(settingsWithout6());
    const auto links = ipJSON("addr show dev " + tun.name());
    ASSERT_TRUE(links.is_array() && links.size() == 1) << links;
    const auto& link = links[0];
    EXPECT_EQ(link["mtu"], 1400);
    EXPECT_NE(link["flags"].dump().find("UP"), std::string::npos);
    ASSERT_EQ(link["addr_info"].size(), 1u) << link["addr_info"];  // no link-local IPv6
    EXPECT_EQ(link["addr_info"][0]["local"], "172.19.0.1");
    EXPECT_EQ(link["addr_info"][0]["prefixlen"], 30);

    const std::string name = tun.name();
    tun.close();
    EXPECT_EQ(runProgram({"sh", "-c", "ip link show dev " + name + " >/dev/null 2>&1"}), 1);
}

TEST(HostNetworkEndToEnd, TunLinkWithIPv6HoldsTheProfileAddress) {
    QIV_RUN_IN_NETNS();
    TunDevice tun = TunDevice::open();
    auto settings = settingsWithout6();
    settings.ipv6 = TunnelNetworkSettings::IPv6{"fd66:7665:7475::1", 64};
    tun.configure(settings);
    const auto links = ipJSON("-6 addr show dev " + tun.name() + " scope global");
    ASSERT_TRUE(links.is_array() && links.size() == 1) << links;
    EXPECT_EQ(links[0]["addr_info"][0]["local"], "fd66:7665:7475::1");
}

// The whole host side without the runner: TUN, rules, routes and the
// stand-in core as an unprivileged user.
TEST(HostNetworkEndToEnd, TrafficGoesThroughTheCoreWhoseOwnTrafficDoesNotLoop) {
    QIV_RUN_IN_NETNS();
    const auto identity = CoreProcess::lookUpUser(testCoreUser);
    ASSERT_TRUE(identity);
    TunDevice tun = TunDevice::open();
    tun.configure(settingsWithout6());
    HostRouting::install({HostRouting::defaultTable, identity->uid, tun.index(), false});

    const auto rules4 = ipJSON("-4 rule show");
    const auto rules6 = ipJSON("-6 rule show");
    for (const auto& rules : {rules4, rules6}) {
        std::map<int, nlohmann::json> byPriority;
        for (const auto& rule : rules) byPriority[rule["priority"].get<int>()] = rule;
        ASSERT_EQ(byPriority.count(100), 1u) << rules;
        EXPECT_EQ(byPriority[100]["uid_start"], identity->uid);
        EXPECT_EQ(byPriority[100]["uid_end"], identity->uid);
        EXPECT_EQ(byPriority[100]["table"], "main");
        EXPECT_EQ(byPriority[105]["ipproto"], "udp");
        EXPECT_EQ(byPriority[105]["dport"], 53);
        EXPECT_EQ(byPriority[106]["ipproto"], "tcp");
        EXPECT_EQ(byPriority[110]["suppress_prefixlen"], 0);
        EXPECT_EQ(byPriority[110]["table"], "main");
        EXPECT_EQ(byPriority[120]["table"], std::to_string(HostRouting::defaultTable));
    }
    const auto routes4 = ipJSON("-4 route show table " + std::to_string(HostRouting::defaultTable));
    ASSERT_EQ(routes4.size(), 2u) << routes4;
    EXPECT_EQ(routes4[0]["dst"], "default");
    EXPECT_EQ(routes4[0]["dev"], tun.name());
    EXPECT_EQ(routes4[1]["type"], "unreachable");
    const auto routes6 = ipJSON("-6 route show table " + std::to_string(HostRouting::defaultTable));
    ASSERT_EQ(routes6.size(), 1u) << routes6;
    EXPECT_EQ(routes6[0]["type"], "unreachable");

    // No core yet: nothing gets out, and IPv6 fails at once ("no route to host").
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/before-core", 1500ms), -ETIMEDOUT);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(httpGet(NetnsPair::farAddress6, 80, "/v6", 3s), -EHOSTUNREACH);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);

    CoreProcess core(coreUserToolPath("qiv-standin-core").string(), *identity);
    std::string error;
    ASSERT_TRUE(core.start(tun.fd(), standinConfiguration("forward"), &error)) << error;
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/through-core", 5s), 204);

    // The core: its user, the TUN as 3 (what it opens itself may follow;
    // the fake core's test shows it starts with 0 to 3 only).
    const std::string proc = "/proc/" + std::to_string(core.pid());
    struct stat status {};
    ASSERT_EQ(::stat(proc.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, identity->uid);
    std::set<int> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
        descriptors.insert(std::stoi(entry.path().filename().string()));
    }
    EXPECT_TRUE(descriptors.count(3)) << "no descriptor 3";
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/3"), "/dev/net/tun");

    // What reached the far side while the tunnel was up. Read before the
    // teardown: a tunnelled socket whose last packet the core had not
    // handled when it stopped (the fetch's FIN on a loaded machine)
    // retransmits once the rules are gone, and that copy rightly leaves by
    // the host's own routes, still carrying the TUN's address.
    const auto farEventsWhileUp = NetnsTest::context().farEvents();
    core.stop();
    EXPECT_TRUE(HostRouting::remove(HostRouting::defaultTable, identity->uid).empty());
    for (const char* family : {"-4", "-6"}) {
        for (const auto& rule : ipJSON(std::string(family) + " rule show")) {
            const int priority = rule["priority"].get<int>();
            EXPECT_TRUE(priority == 0 || priority > 120) << rule;
        }
        EXPECT_TRUE(
            ipJSON(std::string(family) + " route show table " + std::to_string(HostRouting::defaultTable)).empty());
    }

    // What reached the far side came from the core's own address: it went
    // straight out, not back into the TUN; nothing came from elsewhere.
    bool served = false;
    for (const auto& event : farEventsWhileUp) {
        if (event.kind == "http") {
            EXPECT_EQ(event.source, NetnsPair::nearAltAddress) << event.detail;
            served = served || event.detail == "/through-core";
        }
        if (event.kind == "packet" && event.detail.find(" tcp 80") != std::string::npos) {
            EXPECT_EQ(event.source, NetnsPair::nearAltAddress) << event.detail;
        }
    }
    EXPECT_TRUE(served);
}

// A killed program takes its TUN, and with it the TUN routes, away; the rules
// stay. What is left of the table must refuse traffic, not hand it back to
// the host's own routes, in both families, until the cleanup removes it all.
TEST(HostNetworkEndToEnd, AVanishedTunBlocksInsteadOfLeaking) {
    QIV_RUN_IN_NETNS();
    const auto identity = CoreProcess::lookUpUser(testCoreUser);
    ASSERT_TRUE(identity);
    for (const bool ipv6 : {false, true}) {
        SCOPED_TRACE(ipv6 ? "with IPv6" : "without IPv6");
        {
            TunDevice tun = TunDevice::open();
            auto settings = settingsWithout6();
            if (ipv6) settings.ipv6 = TunnelNetworkSettings::IPv6{"fd66:7665:7475::1", 64};
            tun.configure(settings);
            HostRouting::install({HostRouting::defaultTable, identity->uid, tun.index(), ipv6});
        }  // the TUN closes as in a crash: not persistent, its link and routes go
        for (const char* family : {"-4", "-6"}) {
            const auto routes =
                ipJSON(std::string(family) + " route show table " + std::to_string(HostRouting::defaultTable));
            ASSERT_EQ(routes.size(), 1u) << family << routes;
            EXPECT_EQ(routes[0]["type"], "unreachable") << family;
        }
        for (const auto& address : {NetnsPair::farAddress, NetnsPair::farAddress6}) {
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(httpGet(address, 80, "/after-crash", 3s), -EHOSTUNREACH) << address;
            EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
        }
        EXPECT_EQ(dnsQuery(NetnsPair::farAddress, "after-crash.example", 1s).rfind("error:", 0), 0u);
        EXPECT_TRUE(HostRouting::remove(HostRouting::defaultTable, identity->uid).empty());
        for (const char* family : {"-4", "-6"}) {
            EXPECT_TRUE(
                ipJSON(std::string(family) + " route show table " + std::to_string(HostRouting::defaultTable)).empty());
        }
    }
    for (const auto& event : NetnsTest::context().farEvents()) {
        EXPECT_NE(event.kind, "http") << event.detail;
        EXPECT_NE(event.kind, "dns") << event.detail;
    }
}

}  // namespace
}  // namespace qiv::test

namespace qiv::test {
namespace {

// The in-tunnel probe, through the stand-in core in each of its modes.
TEST(TunBoundProbeEngineEndToEnd, AnswersOfTheCoreBecomeOutcomes) {
    QIV_RUN_IN_NETNS();
    const auto identity = CoreProcess::lookUpUser(testCoreUser);
    ASSERT_TRUE(identity);
    const std::string url = std::string("http://") + NetnsPair::farAddress + "/generate_204";
    struct Case {
        std::string mode;
        TunnelProbeOutcome::Kind kind;
    };
    const std::vector<Case> cases = {
        {"forward", TunnelProbeOutcome::Kind::Passed},
        {"refuse", TunnelProbeOutcome::Kind::Rejected},
        {"drop", TunnelProbeOutcome::Kind::Unreachable},
    };
    for (const auto& c : cases) {
        TunDevice tun = TunDevice::open();
        tun.configure(settingsWithout6());
        CoreProcess core(coreUserToolPath("qiv-standin-core").string(), *identity);
        std::string error;
        ASSERT_TRUE(core.start(tun.fd(), standinConfiguration(c.mode), &error)) << error;
        TunBoundProbeEngine engine(tun.name());
        // No rules at all: only the binding to the TUN sends it through the core.
        // A passing probe returns at once; room for a slow core start on a loaded machine.
        const auto outcome = engine.probeHTTPDetailed(url, c.kind == TunnelProbeOutcome::Kind::Passed ? 8000 : 1500);
        EXPECT_EQ(outcome.kind(), c.kind) << c.mode;
        if (c.kind == TunnelProbeOutcome::Kind::Passed) EXPECT_EQ(outcome.statusCode(), 204);
        core.stop();
    }
    // An https URL to the plain server fails its handshake (the server answers
    // the unreadable hello after its 2 s read limit); a malformed one fails.
    TunDevice tun = TunDevice::open();
    tun.configure(settingsWithout6());
    CoreProcess core(coreUserToolPath("qiv-standin-core").string(), *identity);
    std::string error;
    ASSERT_TRUE(core.start(tun.fd(), standinConfiguration("forward"), &error)) << error;
    TunBoundProbeEngine engine(tun.name());
    EXPECT_GT(engine.probeHTTP(url, 8000), -1);  // the core is up
    EXPECT_EQ(engine.probeHTTPDetailed(std::string("https://") + NetnsPair::farAddress + ":80/", 4000).kind(),
              TunnelProbeOutcome::Kind::HandshakeFailed);
    EXPECT_EQ(engine.probeHTTPDetailed("ftp://x/", 1500).kind(), TunnelProbeOutcome::Kind::Failed);
}

}  // namespace
}  // namespace qiv::test
