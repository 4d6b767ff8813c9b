#include "VPNSystem/SpeedTest/HTTPSpeedtestTransport.h"
#include "VPNSystem/SpeedTest/SpeedtestUDPCredentials.h"
#include "VPNSystem/SpeedTest/UDPSocketDatagramOpener.h"

#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Base64.h"
#include "DomainKit/SpeedTest/SpeedtestExecutionError.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/Settle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

// A UDP echo on 127.0.0.1 that answers each datagram with what `answer`
// makes of it; it counts what it received.
class SpeedtestLossEcho {
public:
    using Answer = std::function<std::vector<Bytes>(const Bytes&)>;

    explicit SpeedtestLossEcho(Answer answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SpeedtestLossEcho() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    std::size_t received() const { return received_; }
    // Datagrams whose answers (if any) are sent.
    std::size_t answered() const { return answered_; }

private:
    void serve() {
        while (!stop_) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            Bytes buffer(2048);
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n =
                ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) continue;
            buffer.resize(static_cast<std::size_t>(n));
            ++received_;
            for (const Bytes& out : answer_(buffer))
                ::sendto(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
            ++answered_;
        }
    }

    Answer answer_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> received_{0};
    std::atomic<std::size_t> answered_{0};
    std::thread thread_;
};

// Opens through the real opener and counts; can make a channel's n-th send fail.
struct SpeedtestLossCountingOpener final : SpeedtestDatagramOpening {
    explicit SpeedtestLossCountingOpener(Sleeper& sleeper) : real(sleeper, 3s) {}
    UDPSocketDatagramOpener real;
    int opens = 0;
    int failSend = -1;
    std::vector<std::string> hosts;
    std::shared_ptr<SpeedtestDatagramChannel> last;

    struct Failing final : SpeedtestDatagramChannel {
        std::shared_ptr<SpeedtestDatagramChannel> inner;
        int failAt;
        int sends = 0;
        std::size_t sent = 0;
        bool closed = false;
        QCoro::Task<void> send(Bytes datagram) override {
            if (sends++ == failAt) throw std::runtime_error("send refused");
            co_await inner->send(std::move(datagram));
            ++sent;
        }
        AsyncStream<Bytes> datagrams() const override { return inner->datagrams(); }
        void close() override {
            closed = true;
            inner->close();
        }
    };

    QCoro::Task<std::shared_ptr<SpeedtestDatagramChannel>> open(std::string host, std::int64_t port,
                                                                CancelToken token) override {
        ++opens;
        hosts.push_back(host);
        auto channel = co_await real.open(std::move(host), port, std::move(token));
        auto failing = std::make_shared<Failing>();
        failing->inner = std::move(channel);
        failing->failAt = failSend;
        last = failing;
        co_return failing;
    }
};

struct SpeedtestLossTest : ::testing::Test {
    ManualClock clock;
    std::shared_ptr<SpeedtestLossCountingOpener> opener = std::make_shared<SpeedtestLossCountingOpener>(clock);
    std::shared_ptr<HTTPSpeedtestTransport> transport = std::make_shared<HTTPSpeedtestTransport>(
        opener, clock, clock, HTTPSpeedtestTransport::Limits{.udpInterval = 20ms, .udpResponseWindow = 500ms});
    const std::string key = Base64::encodeURL(Bytes(32, 7));
    const std::string token = "st1.k1..99." + Base64::encodeURL(Bytes(16, 3)) + ".sig";

    ~SpeedtestLossTest() override {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    SpeedtestServer serverFor(std::int64_t port, const std::string& host = "127.0.0.1") const {
        SpeedtestServer s;
        s.token = token;
        s.udpKey = key;
        s.udpEcho = SpeedtestUDPEcho{host, port};
        return s;
    }

    // Runs a measurement, moving the manual clock along until it ends. The
    // clock moves only once `echo` has answered every datagram sent so far,
    // so an echo held off the processor is never late in the test's time.
    std::optional<SpeedtestLossSample> measure(const SpeedtestServer& server, std::int64_t packets,
                                               const SpeedtestLossEcho* echo = nullptr, CancelToken token = {}) {
        bool done = false;
        std::optional<SpeedtestLossSample> result;
        std::exception_ptr error;
        const TaskHandle task = spawn([&]() -> QCoro::Task<void> {
            try {
                result = co_await transport->measureLoss(server, packets, token);
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        });
        const auto caughtUp = [&] {
            const auto* channel = static_cast<const SpeedtestLossCountingOpener::Failing*>(opener->last.get());
            return !echo || !channel || echo->answered() >= channel->sent;
        };
        EXPECT_TRUE(spinUntil(
            [&] {
                // Each echo comes back before the next packet.
                if (!done && clock.pendingSleepers() > 0 && caughtUp()) {
                    QCoreApplication::processEvents();
                    clock.advance(20ms);
                }
                return done;
            },
            std::chrono::milliseconds(patienceMs)));
        if (error) std::rethrow_exception(error);
        return result;
    }
};

TEST_F(SpeedtestLossTest, CountsEachEchoOnceWhateverElseComesBack) {
    struct Case {
        const char* name;
        SpeedtestLossEcho::Answer answer;
        std::int64_t received;
    };
    const auto foreign = SpeedtestUDPCredentials::make("st1.k2..99." + Base64::encodeURL(Bytes(16, 3)) + ".x", key);
    const Case cases[] = {
        {"each once", [](const Bytes& in) { return std::vector<Bytes>{in}; }, 10},
        {"each twice",
         [](const Bytes& in) {
             return std::vector<Bytes>{in, in};
         },
         10},
        {"one byte altered",
         [](const Bytes& in) {
             Bytes out = in;
             out[47] ^= 1;
             return std::vector<Bytes>{out};
         },
         0},
        {"with 55 and 57 bytes and foreign packets beside",
         [&foreign](const Bytes& in) {
             Bytes shorter(in.begin(), in.end() - 1);
             Bytes longer = in;
             longer.push_back(0);
             const auto theirs = foreign->packet(SpeedtestUDPCredentials::sequenceOf(in), 0);
             return std::vector<Bytes>{shorter, longer, Bytes(theirs.begin(), theirs.end()), Bytes{}, in};
         },
         10},
        {"every other lost",
         [](const Bytes& in) {
             return SpeedtestUDPCredentials::sequenceOf(in) % 2 ? std::vector<Bytes>{} : std::vector<Bytes>{in};
         },
         5},
        {"nothing", [](const Bytes&) { return std::vector<Bytes>{}; }, 0},
    };
    for (const Case& c : cases) {
        SpeedtestLossEcho echo(c.answer);
        const auto sample = measure(serverFor(echo.port()), 10, &echo);
        ASSERT_TRUE(sample) << c.name;
        EXPECT_EQ(sample->sent, 10) << c.name;
        EXPECT_EQ(sample->received, c.received) << c.name;
        EXPECT_EQ(echo.received(), 10u) << c.name;
    }
}

TEST_F(SpeedtestLossTest, MeasuresNothingWithoutOpeningWhenTheServerCannotBeTested) {
    SpeedtestLossEcho echo([](const Bytes& in) { return std::vector<Bytes>{in}; });
    const auto good = serverFor(echo.port());
    auto noEcho = good;
    noEcho.udpEcho.reset();
    auto noKey = good;
    noKey.udpKey.reset();
    auto badToken = good;
    badToken.token = "st1.K1..99.x.sig";
    const std::tuple<const char*, SpeedtestServer, std::int64_t> cases[] = {
        {"no echo", noEcho, 10},
        {"no key", noKey, 10},
        {"bad token", badToken, 10},
        {"201 packets", good, 201},
        {"no packets", good, 0},
        {"a blank host", serverFor(echo.port(), " "), 10},
        {"a tab host", serverFor(echo.port(), "\t \t"), 10},
        {"port 0", serverFor(0), 10},
        {"port 65536", serverFor(65535 + 1), 10},
    };
    for (const auto& [name, server, packets] : cases) EXPECT_EQ(measure(server, packets), std::nullopt) << name;
    EXPECT_EQ(opener->opens, 0);
    EXPECT_EQ(echo.received(), 0u);

    // The most packets still run, and a host is passed on as given.
    EXPECT_EQ(measure(good, 200, &echo)->received, 200);
    (void)measure(serverFor(echo.port(), " 127.0.0.1"), 10, &echo);
    EXPECT_EQ(opener->opens, 2);
    EXPECT_EQ(opener->hosts.back(), " 127.0.0.1");
}

TEST_F(SpeedtestLossTest, AFailingSendGivesNoSampleAndClosesTheChannel) {
    SpeedtestLossEcho echo([](const Bytes& in) { return std::vector<Bytes>{in}; });
    opener->failSend = 9;
    EXPECT_EQ(measure(serverFor(echo.port()), 50, &echo), std::nullopt);
    EXPECT_EQ(echo.received(), 9u);
    ASSERT_TRUE(opener->last);
    EXPECT_TRUE(static_cast<SpeedtestLossCountingOpener::Failing&>(*opener->last).closed);
}

TEST_F(SpeedtestLossTest, CancellingInTheResponseWindowThrowsAndCloses) {
    SpeedtestLossEcho echo([](const Bytes& in) { return std::vector<Bytes>{in}; });
    CancelSource cancel;
    bool done = false;
    bool cancelled = false;
    const TaskHandle task = spawn([&]() -> QCoro::Task<void> {
        try {
            co_await transport->measureLoss(serverFor(echo.port()), 1, cancel.token());
        } catch (const CancelledError&) {
            cancelled = true;
        }
        done = true;
    });
    // One packet: no pause between packets, straight into the window.
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(250ms);
    cancel.cancel();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(static_cast<SpeedtestLossCountingOpener::Failing&>(*opener->last).closed);
}

TEST_F(SpeedtestLossTest, ACancelledOpenIsAFailedOpenSoTheTestHasNoResult) {
    UDPSocketDatagramOpener real(clock, 3s);
    CancelSource cancel;
    bool refused = false;
    bool done = false;
    // A name must be looked up first, so the open is still waiting.
    const TaskHandle task = spawn([&]() -> QCoro::Task<void> {
        try {
            co_await real.open("localhost", 9, cancel.token());
        } catch (const SpeedtestExecutionError&) {
            refused = true;
        }
        done = true;
    });
    QCoreApplication::processEvents();
    cancel.cancel();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(refused);

    SpeedtestLossEcho echo([](const Bytes& in) { return std::vector<Bytes>{in}; });
    auto transportWithReal = std::make_shared<HTTPSpeedtestTransport>(
        std::make_shared<UDPSocketDatagramOpener>(clock, 3s), clock, clock, HTTPSpeedtestTransport::Limits{});
    CancelSource second;
    std::optional<std::optional<SpeedtestLossSample>> result;
    bool measuring = false;
    const TaskHandle loss = spawn([&]() -> QCoro::Task<void> {
        try {
            result = co_await transportWithReal->measureLoss(serverFor(echo.port(), "localhost"), 10, second.token());
        } catch (const CancelledError&) {
            // The name is cached by now, so the open may already have
            // succeeded: then the cancel stops the measurement itself.
            measuring = true;
        }
    });
    QCoreApplication::processEvents();
    second.cancel();
    ASSERT_TRUE(spinUntil([&] { return result.has_value() || measuring; }));
    if (result) EXPECT_EQ(*result, std::nullopt) << "a cancelled open gives no sample";
}

TEST_F(SpeedtestLossTest, TheOpenerGivesUpOnAnUnreadyHostAfterItsLimit) {
    UDPSocketDatagramOpener real(clock, 3s);
    EXPECT_THROW(runTask(real.open("127.0.0.1", 70000)), SpeedtestExecutionError);
    EXPECT_THROW(runTask(real.open("", 9)), SpeedtestExecutionError);
}

TEST_F(SpeedtestLossTest, AReceiveErrorEndsTheStreamButSendsGoOn) {
    // Nothing listens here: the system answers the first datagram with an error.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    const std::uint16_t closedPort = ntohs(address.sin_port);

    UDPSocketDatagramOpener real(clock, 3s);
    const auto channel = runTask(real.open("127.0.0.1", closedPort));
    runTask(channel->send(Bytes(56, 1)));
    const AsyncStream<Bytes> stream = channel->datagrams();
    EXPECT_TRUE(spinUntil([&] { return stream.isTerminated(); }, std::chrono::milliseconds(patienceMs)))
        << "the refused port did not end the stream";
    EXPECT_NO_THROW(runTask(channel->send(Bytes(56, 2))));
    channel->close();
    channel->close();
    EXPECT_EQ(runTask(stream.next()), std::nullopt);
}

// A flood from the echo address is read a bounded number at a time: the
// event loop's other work (a zero timer here) runs before the flood is read.
TEST_F(SpeedtestLossTest, AFloodIsReadABoundedNumberAtATime) {
    const int echo = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(echo, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(echo, reinterpret_cast<sockaddr*>(&address), &length);

    UDPSocketDatagramOpener real(clock, 3s);
    const auto channel = runTask(real.open("127.0.0.1", ntohs(address.sin_port)));
    runTask(channel->send(Bytes(56, 1)));
    std::array<char, 64> first{};
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    ASSERT_GT(::recvfrom(echo, first.data(), first.size(), 0, reinterpret_cast<sockaddr*>(&peer), &peerLength), 0);

    int count = 0;
    int countAtTimer = -1;
    const AsyncStream<Bytes> stream = channel->datagrams();
    const TaskHandle reader = spawn([&](CancelToken stop) -> QCoro::Task<void> {
        while (co_await stream.next(stop)) {
            if (count++ == 0) QTimer::singleShot(0, [&] { countAtTimer = count; });
        }
    });
    settle();
    // All sent before the loop looks again, so all wait at the first wake-up.
    constexpr int flood = 100;
    for (int i = 0; i < flood; ++i) ::sendto(echo, "flood", 5, 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
    EXPECT_TRUE(spinUntil([&] { return count == flood; }, std::chrono::milliseconds(patienceMs)))
        << count << " of " << flood << " read";
    EXPECT_GT(countAtTimer, 0);
    EXPECT_LT(countAtTimer, flood) << "the whole flood was read in one wake-up";
    EXPECT_FALSE(stream.isTerminated());
    reader.cancel();
    channel->close();
    ::close(echo);
}

}  // namespace
}  // namespace qiv::test
