#include "DataKit/API/TCPLatencyProbing.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <limits>

namespace qiv {

// Readable failure messages (found by argument-dependent lookup).
void PrintTo(const LatencyHint& hint, std::ostream* os) {
    *os << "{" << hint.nodeId << ", " << hint.rttMs << " ms}";
}
void PrintTo(const TCPProbeEndpoint& endpoint, std::ostream* os) {
    *os << "{" << endpoint.id << ", " << endpoint.host << ":" << endpoint.port << "}";
}

namespace {

using namespace std::chrono_literals;

TEST(TCPLatencyProbing, TimesAreClampedToOneMinute) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},
        {1, 1},
        {-1, 0},
        {59999, 59999},
        {60000, 60000},
        {60001, 60000},
        {75000, 60000},
        {std::numeric_limits<std::int64_t>::max(), 60000},
        {std::numeric_limits<std::int64_t>::min(), 0},
    };
    for (const auto& [measured, hinted] : cases) {
        EXPECT_EQ(TCPLatencyProbing::hints({{"n", measured}}), (std::vector<LatencyHint>{{"n", hinted}})) << measured;
    }
}

TEST(TCPLatencyProbing, TargetsBecomeEndpointsInOrderAndBadPortsStayBad) {
    const std::vector<ProbeTarget> targets = {
        {"b", "h2", 443},
        {"a", "h1", 8443},
        {"c", "h3", (std::int64_t{1} << 32) + 443},  // must not wrap onto 443
        {"d", "h4", -(std::int64_t{1} << 32)},
        {"e", "h5", 65535},
    };
    const std::vector<TCPProbeEndpoint> expected = {
        {"b", "h2", 443}, {"a", "h1", 8443}, {"c", "h3", 65536}, {"d", "h4", -1}, {"e", "h5", 65535},
    };
    EXPECT_EQ(TCPLatencyProbing::endpoints(targets), expected);
}

struct ProbingFixture : ::testing::Test {
    ProbingFixture() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++accepted;
                socket->deleteLater();
            }
        });
    }

    test::ManualClock clock;
    // Far beyond the times these tests move the clock by, so no attempt times out.
    TCPLatencyProber prober{clock, clock, 600.0};
    TCPLatencyProbing probing{prober};
    QTcpServer server;
    int accepted = 0;
};

TEST_F(ProbingFixture, EveryReachedTargetGivesAHintUnderItsNodeId) {
    const std::int64_t port = server.serverPort();
    const auto hints = test::runTask(probing.probeLatency({
        {"n1", "127.0.0.1", port},
        {"n1", "localhost", port},  // same node, other host: probed as well
        {"gone", "127.0.0.1", (std::int64_t{1} << 32) + port},
    }));
    test::spinUntil([] { return false; }, 50ms);  // let the server see what reached it
    EXPECT_EQ(hints, (std::vector<LatencyHint>{{"n1", 0}, {"n1", 0}})) << "no time passed on the clock";
    EXPECT_EQ(accepted, 2) << "an out-of-range port must not reach the wrapped-around one";
}

TEST_F(ProbingFixture, ASlowAnswerIsHintedAsOneMinute) {
    auto task = probing.probeLatency({{"slow", "127.0.0.1", server.serverPort()}});
    ASSERT_TRUE(test::spinUntil([&] { return clock.pendingSleepers() == 1; })) << "the attempt has started";
    clock.advance(75s);
    EXPECT_EQ(test::runTask(std::move(task)), (std::vector<LatencyHint>{{"slow", 60000}}));
}

TEST_F(ProbingFixture, NoTargetsNoHints) {
    EXPECT_TRUE(test::runTask(probing.probeLatency({})).empty());
}

}  // namespace
}  // namespace qiv
