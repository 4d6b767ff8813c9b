#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/NetProbes.h"
#include "TestSupport/Netns/NetnsPair.h"
#include "TestSupport/Netns/NetnsTest.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

// The harness itself: inside, the far servers answer over the default route,
// the resolver file is the private one, and the far side records who came.
TEST(NetnsHarnessEndToEnd, FarServersAnswerAndRecordTheirClients) {
    QIV_RUN_IN_NETNS();
    EXPECT_EQ(readText("/etc/resolv.conf"), std::string("nameserver ") + NetnsPair::farAddress + "\n");
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/harness", 3s), 204);
    EXPECT_EQ(httpGet(NetnsPair::farAddress6, 80, "/harness6", 3s), 204);
    EXPECT_EQ(dnsQuery(NetnsPair::farAddress, "probe.example", 3s), NetnsPair::farAddress);
    // A closed port refuses; nothing else listens there.
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 81, "/", 3s), -ECONNREFUSED);

    bool sawHTTP = false, sawHTTP6 = false, sawDNS = false, sawPacket = false;
    std::string all;
    const auto events = NetnsTest::context().farEvents();
    for (const auto& event : events) {
        all += event.kind + " " + event.source + " " + event.detail + "\n";
        if (event.kind == "http" && event.detail == "/harness") sawHTTP = event.source == NetnsPair::nearAddress;
        if (event.kind == "http" && event.detail == "/harness6") sawHTTP6 = true;
        if (event.kind == "dns" && event.detail == "probe.example") sawDNS = event.source == NetnsPair::nearAddress;
        if (event.kind == "packet" && event.detail == std::string(NetnsPair::farAddress) + " tcp 80") sawPacket = true;
    }
    EXPECT_TRUE(sawHTTP) << all;
    EXPECT_TRUE(sawHTTP6) << all;
    EXPECT_TRUE(sawDNS) << all;
    EXPECT_TRUE(sawPacket) << all;
}

TEST(NetnsHarnessEndToEnd, ResolverFileWritesStayInside) {
    if (NetnsTest::isInside()) {
        std::ofstream("/etc/resolv.conf", std::ios::trunc) << "nameserver 192.0.2.99\n";
        EXPECT_EQ(readText("/etc/resolv.conf"), "nameserver 192.0.2.99\n");
        return;
    }
    const std::string before = readText("/etc/resolv.conf");
    const auto outcome = NetnsTest::runCurrentTestInside();
    if (!outcome.skipReason.empty()) GTEST_SKIP() << outcome.skipReason;
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(readText("/etc/resolv.conf"), before);
}

}  // namespace
}  // namespace qiv::test
