#include "CoreKit/TCPLatencyProber.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::runTask;
using test::spinUntil;

// A loopback port whose accept queue is full, so further connection attempts
// get no answer at all (the kernel drops their SYNs): a host that never answers.
class SilentPort {
public:
    SilentPort() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // One completed, never accepted connection fills a queue of backlog 0.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(filler);
        ::usleep(20'000);  // let the handshake complete before anyone else knocks
    }
    ~SilentPort() {
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

int unusedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

struct ProberFixture : ::testing::Test {
    ProberFixture() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++accepted;
                socket->deleteLater();
            }
        });
    }
    std::vector<TCPProbeResult> measure(std::vector<TCPProbeEndpoint> endpoints) {
        auto results = runTask(prober.measure(std::move(endpoints)));
        spinUntil([] { return false; }, 50ms);  // let the server see what reached it
        return results;
    }

    SystemClock clock;
    TimerSleeper sleeper;
    TCPLatencyProber prober{clock, sleeper};
    QTcpServer server;
    int accepted = 0;
};

TEST_F(ProberFixture, AnsweringEndpointGivesItsIdAndRefusedOrInvalidOnesNothing) {
    const int open = server.serverPort();
    const auto results = measure({
        {"open", "  127.0.0.1\n", open},
        {"refused", "127.0.0.1", unusedPort()},
        {"blank", " \t ", open},
        {"port0", "127.0.0.1", 0},
        {"port65536", "127.0.0.1", 65536},
    });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].id, "open");
    EXPECT_GE(results[0].rttMs, 0);
    EXPECT_LT(results[0].rttMs, 1500);
    EXPECT_EQ(accepted, 1) << "blank hosts and bad ports must not open a connection";
}

TEST_F(ProberFixture, EmptyListAndDuplicates) {
    EXPECT_TRUE(measure({}).empty());
    const int open = server.serverPort();
    const auto results = measure({
        {"n1", "127.0.0.1", open},
        {"n1", "127.0.0.1", open},  // equal in all three fields: probed once
        {"n1", "localhost", open},  // same id, other host: probed too
    });
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(results.size(), 2u);
    for (const auto& r : results) EXPECT_EQ(r.id, "n1");
}

TEST(TCPLatencyProber, SilentHostEndsAtTheTimeLimitOnTheInjectedClock) {
    SilentPort silent;
    ManualClock clock;
    TCPLatencyProber prober(clock, clock);
    std::optional<std::vector<TCPProbeResult>> results;
    const std::vector<TCPProbeEndpoint> endpoints{{"silent", "127.0.0.1", silent.port()}};
    auto taskBody = [&]() -> QCoro::Task<void> { results = co_await prober.measure(endpoints); };
    auto task = taskBody();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(1499ms);
    spinUntil([] { return false; }, 20ms);
    EXPECT_FALSE(results) << "must still wait before the limit";
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return results.has_value(); }));
    EXPECT_TRUE(results->empty());
}

TEST(TCPLatencyProber, AtMostMaxConcurrencyAttemptsAreInFlight) {
    SilentPort silent;
    ManualClock clock;
    TCPLatencyProber prober(clock, clock);
    std::vector<TCPProbeEndpoint> endpoints;
    for (int i = 0; i < 20; ++i) endpoints.push_back({"node-" + std::to_string(100 + i), "127.0.0.1", silent.port()});
    std::optional<std::vector<TCPProbeResult>> results;
    auto taskBody = [&]() -> QCoro::Task<void> { results = co_await prober.measure(endpoints); };
    auto task = taskBody();
    // Every attempt in flight holds one time-limit sleeper.
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 8; }));
    spinUntil([] { return false; }, 20ms);
    EXPECT_EQ(clock.pendingSleepers(), 8u);
    clock.advance(1500ms);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 8; }));
    clock.advance(1500ms);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 4; }));
    clock.advance(1500ms);
    ASSERT_TRUE(spinUntil([&] { return results.has_value(); }));
    EXPECT_TRUE(results->empty());
}

TEST(TCPLatencyProber, CancellationEndsAttemptsAndKeepsWhatWasMeasured) {
    SilentPort silent;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ManualClock clock;
    TCPLatencyProber prober(clock, clock, 1.5, 1);
    CancelSource source;
    std::optional<std::vector<TCPProbeResult>> results;
    // "a" answers first (ids are probed in order), then "b" hangs until cancelled; "c" never starts.
    const std::vector<TCPProbeEndpoint> endpoints{{"c", "127.0.0.1", server.serverPort()},
                                                  {"b", "127.0.0.1", silent.port()},
                                                  {"a", "127.0.0.1", server.serverPort()}};
    auto taskBody = [&]() -> QCoro::Task<void> { results = co_await prober.measure(endpoints, source.token()); };
    auto task = taskBody();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1 && server.hasPendingConnections(); }));
    spinUntil([] { return false; }, 20ms);
    source.cancel();
    ASSERT_TRUE(spinUntil([&] { return results.has_value(); }));
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ((*results)[0].id, "a");
    EXPECT_EQ((*results)[0].rttMs, 0) << "the manual clock did not move while connecting";
}

TEST(TCPLatencyProber, SettingsAreClamped) {
    ManualClock clock;
    const TCPLatencyProber zero(clock, clock, 0, 0);
    EXPECT_DOUBLE_EQ(zero.timeout(), 0.05);
    EXPECT_EQ(zero.maxConcurrency(), 1);
    const TCPLatencyProber nan(clock, clock, std::nan(""), -3);
    EXPECT_DOUBLE_EQ(nan.timeout(), 0.05);
    const TCPLatencyProber defaults(clock, clock);
    EXPECT_DOUBLE_EQ(defaults.timeout(), 1.5);
    EXPECT_EQ(defaults.maxConcurrency(), 8);
}

TEST(TCPLatencyProber, RoundingAndOrderOfResults) {
    EXPECT_EQ(TCPLatencyProber::roundedMilliseconds(0.0124), 12);
    EXPECT_EQ(TCPLatencyProber::roundedMilliseconds(0.0125), 13);
    EXPECT_EQ(TCPLatencyProber::roundedMilliseconds(0.0004), 0);
    EXPECT_EQ(TCPLatencyProber::roundedMilliseconds(-0.01), 0);
    std::vector<TCPProbeResult> results{{"c", 30}, {"a", 30}, {"b", 12}};
    TCPLatencyProber::sortResults(results);
    EXPECT_EQ(results, (std::vector<TCPProbeResult>{{"b", 12}, {"a", 30}, {"c", 30}}));
}

}  // namespace
}  // namespace qiv
