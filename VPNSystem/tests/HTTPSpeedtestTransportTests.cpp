#include "VPNSystem/SpeedTest/HTTPSpeedtestTransport.h"
#include "VPNSystem/SpeedTest/UDPSocketDatagramOpener.h"

#include "DomainKit/SpeedTest/SpeedtestExecutionError.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

struct TransportTestRead {
    std::vector<SpeedtestTransferSample> samples;
    std::exception_ptr error;
};

QCoro::Task<TransportTestRead> transportTestDrain(SpeedtestTransferStream stream) {
    TransportTestRead read;
    try {
        while (auto sample = co_await stream.next()) read.samples.push_back(*sample);
    } catch (...) {
        read.error = std::current_exception();
    }
    co_return read;
}

template <class E>
bool transportTestFailedWith(const TransportTestRead& read) {
    if (!read.error) return false;
    try {
        std::rethrow_exception(read.error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

ServerReply transportTestReply(int status, std::string body, HTTPHeaders headers = {}) {
    ServerReply reply;
    reply.status = status;
    reply.headers = std::move(headers);
    reply.body = std::move(body);
    return reply;
}

std::int64_t transportTestAskedBytes(const ReceivedRequest& request) {
    return QUrlQuery(QString::fromStdString(request.query)).queryItemValue(QStringLiteral("bytes")).toLongLong();
}

struct HTTPSpeedtestTransportTest : ::testing::Test {
    ManualClock clock;
    LocalHTTPServer server;
    std::shared_ptr<HTTPSpeedtestTransport> transport = std::make_shared<HTTPSpeedtestTransport>(
        std::make_shared<UDPSocketDatagramOpener>(clock, 3s), clock, clock,
        HTTPSpeedtestTransport::Limits{.noDataTimeout = 5s, .pingTimeout = 3s, .requestBytes = 262144});

    ~HTTPSpeedtestTransportTest() override {
        // Transfers end on the next turns of the loop.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    SpeedtestServer serverAt(const std::string& download = "/dl", const std::string& upload = "/up") const {
        SpeedtestServer s;
        s.id = "s1";
        s.name = "本机";
        s.downloadURL = server.url(download);
        s.uploadURL = server.url(upload);
        s.pingURL = server.url("/ping");
        s.token = "st1.k1..7.abc.sig";
        return s;
    }
    // Downloads answer what they were asked for.
    void servesWhatIsAsked() {
        server.on("GET", "/dl", [](const ReceivedRequest& request) {
            return transportTestReply(200,
                                      std::string(static_cast<std::size_t>(transportTestAskedBytes(request)), 'x'));
        });
    }
};

TEST(HTTPSpeedtestTransportRule, TakesHttpsAndLoopbackHttpOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"https://speed.example/dl", true},  {"HTTPS://speed.example/dl", true},
        {"http://127.0.0.1:8080/dl", true},  {"http://[::1]:8080/dl", true},
        {"http://localhost:8080/dl", false}, {"http://192.168.1.5/dl", false},
        {"http://127.0.0.2/dl", false},      {"ftp://speed.example/dl", false},
        {"speed.example/dl", false},         {"", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(HTTPSpeedtestTransport::isAllowed(QUrl(QString::fromLatin1(url))), allowed) << url;
}

TEST_F(HTTPSpeedtestTransportTest, DownloadsTheBudgetInRequestsOfAtMostTheRequestSize) {
    servesWhatIsAsked();
    SpeedtestServer s = serverAt("/dl?a=1&bytes=9&b=two");
    const TransportTestRead read = runTask(transportTestDrain(transport->download(s, 10, 600000)));
    EXPECT_FALSE(read.error);
    ASSERT_EQ(read.samples.size(), 3u);
    EXPECT_EQ(read.samples.back().transferredBytes, 600000);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query, "a=1&b=two&bytes=262144");
    EXPECT_EQ(requests[1].query, "a=1&b=two&bytes=262144");
    EXPECT_EQ(requests[2].query, "a=1&b=two&bytes=75712");
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("Authorization"), "Bearer st1.k1..7.abc.sig");
        EXPECT_EQ(request.header("Cache-Control"), "no-store");
        EXPECT_EQ(request.header("Accept-Encoding"), "identity");
    }
}

TEST_F(HTTPSpeedtestTransportTest, AShortAnswerCountsAndTheNextRequestAsksForTheRest) {
    server.on("GET", "/dl", [](const ReceivedRequest& request) {
        const auto asked = transportTestAskedBytes(request);
        return transportTestReply(200, std::string(asked == 262144 ? 100000 : static_cast<std::size_t>(asked), 'x'));
    });
    const TransportTestRead read = runTask(transportTestDrain(transport->download(serverAt(), 10, 300000)));
    EXPECT_FALSE(read.error);
    ASSERT_EQ(read.samples.size(), 2u);
    EXPECT_EQ(read.samples[0].transferredBytes, 100000);
    EXPECT_EQ(read.samples[1].transferredBytes, 300000);
    EXPECT_EQ(server.requests()[1].query, "bytes=200000");
}

TEST_F(HTTPSpeedtestTransportTest, RefusesBodiesOverTheAskAndRedirectsWithoutFollowing) {
    struct Case {
        const char* name;
        ServerReply reply;
        std::size_t requests;
    };
    const Case cases[] = {
        {"one byte over", transportTestReply(200, std::string(262145, 'x')), 1},
        {"moved", transportTestReply(301, "", {{"Location", "/elsewhere"}}), 1},
        {"not found", transportTestReply(404, ""), 1},
        {"nothing", transportTestReply(200, ""), 1},
    };
    server.on("GET", "/elsewhere", [](const ReceivedRequest&) { return transportTestReply(200, "x"); });
    for (const Case& c : cases) {
        LocalHTTPServer local;
        local.on("GET", "/dl", [reply = c.reply](const ReceivedRequest&) { return reply; });
        SpeedtestServer s = serverAt();
        s.downloadURL = local.url("/dl");
        const TransportTestRead read = runTask(transportTestDrain(transport->download(s, 10, 600000)));
        EXPECT_TRUE(transportTestFailedWith<SpeedtestExecutionError>(read)) << c.name;
        EXPECT_TRUE(read.samples.empty()) << c.name;
        EXPECT_EQ(local.requestCount(), c.requests) << c.name;
    }
    EXPECT_EQ(server.requestCount(), 0u) << "a redirect was followed";
}

TEST_F(HTTPSpeedtestTransportTest, AServerThatGoesMidBodyFailsTheTransferWithoutCountingIt) {
    server.on("GET", "/dl", [](const ReceivedRequest&) {
        ServerReply reply = transportTestReply(200, std::string(1000, 'x'));
        reply.closeAfter = 400;
        return reply;
    });
    const TransportTestRead read = runTask(transportTestDrain(transport->download(serverAt(), 10, 1000)));
    EXPECT_TRUE(transportTestFailedWith<SpeedtestNetworkError>(read));
    EXPECT_TRUE(read.samples.empty());
}

TEST_F(HTTPSpeedtestTransportTest, RefusedAddressesAndEmptyBudgetsEndAtOnceWithoutError) {
    servesWhatIsAsked();
    SpeedtestServer localhost = serverAt();
    localhost.downloadURL = QUrl(QStringLiteral("http://localhost:%1/dl").arg(server.port()));
    SpeedtestServer noToken = serverAt();
    noToken.token.clear();
    const std::pair<SpeedtestServer, std::int64_t> cases[] = {{localhost, 1000}, {noToken, 1000}, {serverAt(), 0}};
    for (const auto& [s, budget] : cases) {
        const TransportTestRead read = runTask(transportTestDrain(transport->download(s, 10, budget)));
        EXPECT_FALSE(read.error);
        EXPECT_TRUE(read.samples.empty());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HTTPSpeedtestTransportTest, PingsCountOnlyNoContent) {
    int status = 200;
    server.on("GET", "/ping", [&status](const ReceivedRequest&) {
        return transportTestReply(status, "", {{"Set-Cookie", "seen=1; Path=/"}});
    });
    EXPECT_EQ(runTask(transport->ping(serverAt())), std::nullopt);
    status = 204;
    const auto rtt = runTask(transport->ping(serverAt()));
    ASSERT_TRUE(rtt);
    EXPECT_GE(*rtt, 0.0);
    // No cookie kept from the first answer.
    EXPECT_EQ(server.requests()[1].header("Cookie"), std::nullopt);
    SpeedtestServer plain = serverAt();
    plain.pingURL = QUrl(QStringLiteral("http://localhost:%1/ping").arg(server.port()));
    EXPECT_EQ(runTask(transport->ping(plain)), std::nullopt);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(HTTPSpeedtestTransportTest, UploadsReportTheServersIntegerCount) {
    std::string answer;
    server.on("POST", "/up", [&answer](const ReceivedRequest& request) {
        if (answer.empty())
            return transportTestReply(200, "{\"received_bytes\":" + std::to_string(request.body.size()) + "}");
        return transportTestReply(200, answer);
    });
    const TransportTestRead good = runTask(transportTestDrain(transport->upload(serverAt(), 10, 300000)));
    EXPECT_FALSE(good.error);
    ASSERT_EQ(good.samples.size(), 2u);
    EXPECT_EQ(good.samples.back().transferredBytes, 300000);
    const auto requests = server.requests();
    EXPECT_EQ(requests[0].body, std::string(262144, '\0'));
    EXPECT_EQ(requests[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(requests[1].header("Content-Length"), "37856");

    for (const char* bad :
         {R"({"received_bytes":0})", R"({"received_bytes":12.0})", R"({"received_bytes":true})",
          R"({"received_bytes":"12"})", R"({"received":12})", R"([12])", "twelve", R"({"received_bytes":262145})"}) {
        answer = bad;
        const TransportTestRead read = runTask(transportTestDrain(transport->upload(serverAt(), 10, 300000)));
        EXPECT_TRUE(transportTestFailedWith<SpeedtestExecutionError>(read)) << bad;
        EXPECT_TRUE(read.samples.empty()) << bad;
    }
    answer = R"({"received_bytes":12})";
    const TransportTestRead shortCount = runTask(transportTestDrain(transport->upload(serverAt(), 10, 12)));
    EXPECT_FALSE(shortCount.error);
    EXPECT_EQ(shortCount.samples.size(), 1u);
}

TEST_F(HTTPSpeedtestTransportTest, ARequestThatStallsFailsAfterTheNoDataLimit) {
    const auto gate = std::make_shared<ReplyGate>();
    server.on("GET", "/dl", [gate](const ReceivedRequest&) {
        ServerReply reply = transportTestReply(200, std::string(1000, 'x'));
        reply.hold = gate;
        return reply;
    });
    const SpeedtestTransferStream stream = transport->download(serverAt(), 10, 1000);
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    clock.advance(4s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(stream.isTerminated());
    clock.advance(1s);
    const TransportTestRead read = runTask(transportTestDrain(stream));
    EXPECT_TRUE(transportTestFailedWith<SpeedtestNetworkError>(read));
    gate->open();
}

// Durations run on the monotonic clock: the wall clock stepping back an hour
// mid-transfer neither bends the figure nor zeroes it.
TEST_F(HTTPSpeedtestTransportTest, AWallClockStepMidTransferLeavesTheDurationAlone) {
    const auto gate = std::make_shared<ReplyGate>();
    server.on("GET", "/dl", [gate](const ReceivedRequest&) {
        ServerReply reply = transportTestReply(200, std::string(1000, 'x'));
        reply.hold = gate;
        return reply;
    });
    const SpeedtestTransferStream stream = transport->download(serverAt(), 10, 1000);
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    clock.setNow(clock.now() - std::chrono::hours(1));
    clock.advance(2s);
    gate->open();
    const TransportTestRead read = runTask(transportTestDrain(stream));
    EXPECT_FALSE(read.error);
    ASSERT_EQ(read.samples.size(), 1u);
    EXPECT_EQ(read.samples[0].elapsed, 2.0);
}

TEST_F(HTTPSpeedtestTransportTest, StoppingTheStreamCancelsTheRequestInFlight) {
    const auto gate = std::make_shared<ReplyGate>();
    server.on("GET", "/dl", [gate](const ReceivedRequest&) {
        ServerReply reply = transportTestReply(200, std::string(1000, 'x'));
        reply.hold = gate;
        return reply;
    });
    const SpeedtestTransferStream stream = transport->download(serverAt(), 10, 1000);
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    stream.cancel();
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 1; }, 5s)) << "the request was not cancelled";
    gate->open();
}

// The sockets of this process connected to 127.0.0.1:`port`, each with
// whether Nagle's algorithm is off on it.
std::vector<bool> transportTestNoDelayToward(std::uint16_t port) {
    std::vector<bool> found;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const int fd = name.toInt();
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET) continue;
        if (ntohs(peer.sin_port) != port) continue;
        int on = 0;
        socklen_t length = sizeof on;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) != 0) continue;
        found.push_back(on != 0);
    }
    return found;
}

// With Nagle's algorithm on, the last piece of every body waited for the
// server's delayed acknowledgement.
TEST_F(HTTPSpeedtestTransportTest, UploadsGoOnOneKeptConnectionWithNagleOff) {
    std::vector<std::vector<bool>> seen;
    std::mutex lock;
    const std::uint16_t port = server.port();
    server.on("POST", "/up", [&](const ReceivedRequest& request) {
        const auto sockets = transportTestNoDelayToward(port);
        {
            std::lock_guard guard(lock);
            seen.push_back(sockets);
        }
        return transportTestReply(200, "{\"received_bytes\":" + std::to_string(request.body.size()) + "}");
    });
    const TransportTestRead read = runTask(transportTestDrain(transport->upload(serverAt(), 10, 600000)));
    EXPECT_FALSE(read.error);
    ASSERT_EQ(read.samples.size(), 3u);
    EXPECT_EQ(read.samples.back().transferredBytes, 600000);
    EXPECT_EQ(server.connectionCount(), 1u);
    std::lock_guard guard(lock);
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& sockets : seen) EXPECT_EQ(sockets, std::vector<bool>{true});
}

// The upload's own reader of replies: framings, limits, a server that goes,
// and a kept connection the server closed.
TEST_F(HTTPSpeedtestTransportTest, UploadRepliesAreReadInEveryFramingAndFailuresTold) {
    enum class Ends { Counted, Refused, NetworkFailure };
    struct Case {
        const char* name;
        std::function<ServerReply(std::size_t)> reply;
        Ends ends;
        std::size_t connections;
    };
    const auto counted = [](std::size_t size) { return "{\"received_bytes\":" + std::to_string(size) + "}"; };
    const Case cases[] = {
        {"length", [&](std::size_t n) { return transportTestReply(200, counted(n)); }, Ends::Counted, 1},
        {"chunked",
         [&](std::size_t n) {
             ServerReply reply = transportTestReply(200, counted(n));
             reply.trickle = Trickle{.pieceSize = 5};
             return reply;
         },
         Ends::Counted, 1},
        {"closed after each",
         [&](std::size_t n) {
             return transportTestReply(200, counted(n), {{"Connection", "close"}});
         },
         Ends::Counted, 2},
        {"until close",
         [&](std::size_t n) {
             ServerReply reply;
             reply.raw = "HTTP/1.1 200 OK\r\n\r\n" + counted(n);
             return reply;
         },
         Ends::Counted, 2},
        {"over 64 KiB", [](std::size_t) { return transportTestReply(200, std::string(70000, ' ')); }, Ends::Refused, 1},
        {"server error", [&](std::size_t n) { return transportTestReply(500, counted(n)); }, Ends::Refused, 1},
        {"moved",
         [](std::size_t) {
             return transportTestReply(307, "", {{"Location", "/up2"}});
         },
         Ends::Refused, 1},
        {"gone mid-body",
         [&](std::size_t n) {
             ServerReply reply = transportTestReply(200, counted(n));
             reply.closeAfter = 4;
             return reply;
         },
         Ends::NetworkFailure, 1},
        {"no reply",
         [](std::size_t) {
             ServerReply reply;
             reply.raw = std::string();
             return reply;
         },
         Ends::NetworkFailure, 1},
    };
    for (const Case& c : cases) {
        LocalHTTPServer local;
        local.on("POST", "/up", [&c](const ReceivedRequest& request) { return c.reply(request.body.size()); });
        SpeedtestServer s = serverAt();
        s.uploadURL = local.url("/up");
        const TransportTestRead read = runTask(transportTestDrain(transport->upload(s, 10, 300000)));
        switch (c.ends) {
            case Ends::Counted:
                EXPECT_FALSE(read.error) << c.name;
                ASSERT_EQ(read.samples.size(), 2u) << c.name;
                EXPECT_EQ(read.samples.back().transferredBytes, 300000) << c.name;
                break;
            case Ends::Refused: EXPECT_TRUE(transportTestFailedWith<SpeedtestExecutionError>(read)) << c.name; break;
            case Ends::NetworkFailure:
                EXPECT_TRUE(transportTestFailedWith<SpeedtestNetworkError>(read)) << c.name;
                break;
        }
        EXPECT_EQ(local.connectionCount(), c.connections) << c.name;
    }
}

TEST_F(HTTPSpeedtestTransportTest, AnUploadWhoseReplyStallsFailsAfterTheNoDataLimitAndStoppingEndsIt) {
    const auto gate = std::make_shared<ReplyGate>();
    server.on("POST", "/up", [gate](const ReceivedRequest& request) {
        ServerReply reply = transportTestReply(200, "{\"received_bytes\":" + std::to_string(request.body.size()) + "}");
        reply.hold = gate;
        return reply;
    });
    const SpeedtestTransferStream stalled = transport->upload(serverAt(), 10, 1000);
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    clock.advance(4s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(stalled.isTerminated());
    clock.advance(1s);
    const TransportTestRead read = runTask(transportTestDrain(stalled));
    EXPECT_TRUE(transportTestFailedWith<SpeedtestNetworkError>(read));
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 1; }, 5s)) << "the stalled request stayed open";

    const SpeedtestTransferStream stopped = transport->upload(serverAt(), 10, 1000);
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    stopped.cancel();
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 2; }, 5s)) << "the request was not cancelled";
    gate->open();
}

// A token that would add lines to a request head is no token: nothing is sent.
TEST_F(HTTPSpeedtestTransportTest, ATokenThatCouldBreakTheHeadIsNeverSent) {
    servesWhatIsAsked();
    server.on("GET", "/ping", [](const ReceivedRequest&) { return transportTestReply(204, ""); });
    server.on("POST", "/up", [](const ReceivedRequest& request) {
        return transportTestReply(200, "{\"received_bytes\":" + std::to_string(request.body.size()) + "}");
    });
    for (const char* token : {"st1.k1..7.abc.sig\r\nX-Injected: 1", "st1.k1..7.abc.sig\nX: 1", "st1.k1. .7.abc.sig",
                              "st1.k1..7.abc.sig\t", "st1.k1..7.\x7f.sig", "st1.k1..7.\xc3\xa4.sig"}) {
        SpeedtestServer s = serverAt();
        s.token = token;
        EXPECT_EQ(runTask(transport->ping(s)), std::nullopt) << token;
        for (const auto& stream : {transport->download(s, 10, 1000), transport->upload(s, 10, 1000)}) {
            const TransportTestRead read = runTask(transportTestDrain(stream));
            EXPECT_FALSE(read.error) << token;
            EXPECT_TRUE(read.samples.empty()) << token;
        }
    }
    EXPECT_EQ(server.requestCount(), 0u);
    // Every visible character passes as it is.
    SpeedtestServer s = serverAt();
    s.token = "st1.k1.a:b/c+d=.7.abc_-~.sig==";
    EXPECT_TRUE(runTask(transport->ping(s)));
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer st1.k1.a:b/c+d=.7.abc_-~.sig==");
}

// An upload's answer is small: one over 64 KiB is refused even when it would
// parse, and the reading stops there.
TEST_F(HTTPSpeedtestTransportTest, AnUploadAnswerOverItsLimitIsRefusedEvenWhenItParses) {
    std::size_t padding = 0;
    server.on("POST", "/up", [&padding](const ReceivedRequest& request) {
        return transportTestReply(
            200, "{\"received_bytes\":" + std::to_string(request.body.size()) + "}" + std::string(padding, ' '));
    });
    padding = 64 * 1024 - 40;
    const TransportTestRead within = runTask(transportTestDrain(transport->upload(serverAt(), 10, 1000)));
    EXPECT_FALSE(within.error);
    ASSERT_EQ(within.samples.size(), 1u);
    padding = 64 * 1024;
    const TransportTestRead over = runTask(transportTestDrain(transport->upload(serverAt(), 10, 1000)));
    EXPECT_TRUE(transportTestFailedWith<SpeedtestExecutionError>(over));
    EXPECT_TRUE(over.samples.empty());
}

// A download stops at the first byte over what it asked for, without waiting
// for the rest of a body that may never end.
TEST_F(HTTPSpeedtestTransportTest, ADownloadStopsAtTheFirstByteOverItsAsk) {
    const auto pace = std::make_shared<ReplyGate>();
    server.on("GET", "/dl", [pace](const ReceivedRequest& request) {
        const auto asked = static_cast<std::size_t>(transportTestAskedBytes(request));
        ServerReply reply = transportTestReply(200, std::string(asked + 1000, 'x'));
        reply.trickle = Trickle{.pieceSize = asked + 1, .pace = pace};
        return reply;
    });
    const SpeedtestTransferStream stream = transport->download(serverAt(), 10, 1000);
    EXPECT_TRUE(spinUntil([&] { return stream.isTerminated(); }, 5s)) << "it waited for the rest";
    const TransportTestRead read = runTask(transportTestDrain(stream));
    EXPECT_TRUE(transportTestFailedWith<SpeedtestExecutionError>(read));
    EXPECT_TRUE(read.samples.empty());
    pace->open();
}

// A server of the test's own on 127.0.0.1 that answers each request with
// whatever the test writes, when it writes it.
class SpeedtestHostileServer {
public:
    SpeedtestHostileServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* next = server_.nextPendingConnection()) {
                socket_ = next;
                QObject::connect(next, &QTcpSocket::readyRead, [this, next] { received_ += next->readAll(); });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/up").arg(server_.serverPort())); }
    // The head of a request has come.
    bool requested() const { return received_.contains("\r\n\r\n"); }
    void send(const QByteArray& bytes) {
        if (socket_) socket_->write(bytes);
    }

private:
    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    QByteArray received_;
};

// A reply of nothing but interim heads, all in one write, ends the upload with
// a failure instead of the reader calling itself once per head.
TEST_F(HTTPSpeedtestTransportTest, TwoHundredThousandInterimHeadsEndTheUploadInAFailure) {
    SpeedtestHostileServer hostile;
    SpeedtestServer s = serverAt();
    s.uploadURL = hostile.url();
    const SpeedtestTransferStream stream = transport->upload(s, 10, 1000);
    ASSERT_TRUE(spinUntil([&] { return hostile.requested(); }));
    QByteArray flood;
    const QByteArray head = "HTTP/1.1 100 Continue\r\n\r\n";
    flood.reserve(head.size() * 200000);
    for (int i = 0; i < 200000; ++i) flood += head;
    hostile.send(flood);
    const TransportTestRead read = runTask(transportTestDrain(stream));
    EXPECT_TRUE(transportTestFailedWith<SpeedtestNetworkError>(read));
    EXPECT_TRUE(read.samples.empty());
}

// A server of the test's own on 127.0.0.1, on a thread of its own: `serve`
// has the first connection, with a wait that ends false once the server
// stops. A receive buffer, when given, is set before the connection comes.
class SpeedtestRawServer {
public:
    using WaitFor = std::function<bool(int fd, short events)>;
    using Serve = std::function<void(int connection, const WaitFor& waitFor)>;

    explicit SpeedtestRawServer(Serve serve, int receiveBuffer = 0) : serve_(std::move(serve)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no port for the test's server");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~SpeedtestRawServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    SpeedtestRawServer(const SpeedtestRawServer&) = delete;
    SpeedtestRawServer& operator=(const SpeedtestRawServer&) = delete;

    QUrl url(const char* path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path)); }

private:
    bool waitFor(int fd, short events) const {
        while (!stop_) {
            pollfd one{fd, events, 0};
            if (::poll(&one, 1, 10) > 0) return true;
        }
        return false;
    }
    void run() {
        if (!waitFor(listener_, POLLIN)) return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        serve_(fd, [this](int on, short events) { return waitFor(on, events); });
        ::close(fd);
    }

    Serve serve_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// Reads a request head off `fd`, bounded; the bytes read, which may run past it.
std::string transportTestReadHead(int fd, const SpeedtestRawServer::WaitFor& waitFor) {
    std::string head;
    char scratch[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && waitFor(fd, POLLIN)) {
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
        if (n > 0) head.append(scratch, static_cast<std::size_t>(n));
    }
    return head;
}

// Answers with a chunked body that never ends, written as fast as the
// connection takes it, and counts the bytes the connection took. Its send
// buffer is small, so what it counts is what the client's side let in.
struct SpeedtestEndlessBody {
    std::atomic<std::int64_t> written = 0;
    std::atomic<bool> closed = false;

    void serve(int fd, const SpeedtestRawServer::WaitFor& waitFor) {
        const int buffer = 16 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        transportTestReadHead(fd, waitFor);
        std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
        std::size_t offset = 0;
        while (waitFor(fd, POLLOUT)) {
            if (offset == out.size()) {
                out = chunk;
                offset = 0;
            }
            const ssize_t n = ::send(fd, out.data() + offset, out.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                offset += static_cast<std::size_t>(n);
                written += n;
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                closed = true;
                return;
            }
        }
    }
};

// A download body that never ends is read no further than the first byte over
// the ask, also while the main thread is busy elsewhere (as it is when the
// window paints): what the connection takes stays within the ask and the
// buffers on the way, the request is refused for its size (not as timed out),
// and the connection is closed.
TEST_F(HTTPSpeedtestTransportTest, AnEndlessDownloadBodyIsReadNoFurtherThanItsAsk) {
    constexpr std::int64_t bound = 262144 + 4 * 1024 * 1024;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        SpeedtestEndlessBody endless;
        SpeedtestRawServer raw([&endless](int fd, const auto& waitFor) { endless.serve(fd, waitFor); });
        SpeedtestServer s = serverAt();
        s.downloadURL = raw.url("/dl");
        const SpeedtestTransferStream stream = transport->download(s, 10, 600000);
        ASSERT_TRUE(spinUntil([&] { return endless.written > 0; }, std::chrono::milliseconds(patienceMs)));
        // The main thread busy for a second, or until far more came than may.
        const auto busyUntil = std::chrono::steady_clock::now() + 1s;
        while (endless.written < 8 * bound && std::chrono::steady_clock::now() < busyUntil)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(spinUntil([&] { return stream.isTerminated(); }, std::chrono::milliseconds(patienceMs)));
        const TransportTestRead read = runTask(transportTestDrain(stream));
        EXPECT_TRUE(transportTestFailedWith<SpeedtestExecutionError>(read));
        EXPECT_TRUE(read.samples.empty());
        ASSERT_TRUE(spinUntil([&] { return endless.closed.load(); }, std::chrono::milliseconds(patienceMs)))
            << "the connection stayed open";
        EXPECT_LT(endless.written.load(), bound);
    }
}

// Reads a request no faster than the test allows and never answers: an
// uplink that is slow but keeps moving. Its receive buffer is small, so the
// client's side cannot count much more than it read.
struct SpeedtestSlowReader {
    static constexpr int receiveBuffer = 4096;
    std::atomic<std::int64_t> allowed = 0;
    std::atomic<std::int64_t> read = 0;
    std::atomic<std::int64_t> headEnd = -1;
    // What the system made of the receive buffer asked for.
    std::atomic<int> buffer = 0;

    // Body bytes read so far.
    std::int64_t bodyRead() const { return headEnd < 0 ? 0 : read - headEnd; }

    void serve(int fd, const SpeedtestRawServer::WaitFor& waitFor) {
        int size = 0;
        socklen_t length = sizeof size;
        ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length);
        buffer = size;
        std::string seen;
        char scratch[4096];
        while (waitFor(fd, POLLIN)) {
            const std::int64_t room = allowed - read;
            if (room <= 0) {
                std::this_thread::sleep_for(2ms);
                continue;
            }
            const ssize_t n = ::recv(
                fd, scratch, static_cast<std::size_t>(std::min<std::int64_t>(room, sizeof scratch)), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
            if (n < 0) continue;
            if (headEnd < 0) {
                seen.append(scratch, static_cast<std::size_t>(n));
                if (const auto at = seen.find("\r\n\r\n"); at != std::string::npos)
                    headEnd = static_cast<std::int64_t>(at + 4);
            }
            read += n;
        }
    }
};

// An uplink that is slow but keeps moving ends its stage at the ceiling with
// what the server's side took, not with a failure: at 4 KiB a second no
// request of 256 KiB is ever confirmed, and the no-data limit (5 s) never
// comes while the server reads. The stage's ceiling (duration plus 10 s) and
// one request's (30 s) end it alike. What is counted is what the server could
// have received, not what the client's system took from it at once.
TEST_F(HTTPSpeedtestTransportTest, ASlowUplinkThatKeepsMovingEndsItsStageWithWhatItMeasured) {
    const auto limited = std::make_shared<HTTPSpeedtestTransport>(
        std::make_shared<UDPSocketDatagramOpener>(clock, 3s), clock, clock,
        HTTPSpeedtestTransport::Limits{.noDataTimeout = 5s, .requestTimeout = 30s, .stageGrace = 10s});
    struct Case {
        const char* name;
        double duration;
        int endsAtSecond;
    };
    const Case cases[] = {
        {"at the stage's ceiling", 2, 12},
        {"at the request's ceiling in a long stage", 100, 30},
    };
    constexpr std::int64_t perSecond = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedtestSlowReader slow;
        SpeedtestRawServer raw([&slow](int fd, const auto& waitFor) { slow.serve(fd, waitFor); },
                               SpeedtestSlowReader::receiveBuffer);
        SpeedtestServer s = serverAt();
        s.uploadURL = raw.url("/up");
        const Nanoseconds start = clock.uptime();
        slow.allowed = perSecond;
        const SpeedtestTransferStream stream = limited->upload(s, c.duration, 10'000'000);
        int second = 0;
        for (; second < 40 && !stream.isTerminated(); ++second) {
            ASSERT_TRUE(spinUntil([&] { return slow.read == slow.allowed; }, std::chrono::milliseconds(patienceMs)))
                << "the server read " << slow.read << " of " << slow.allowed;
            slow.allowed += perSecond;
            clock.advance(1s);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(stream.isTerminated());
        EXPECT_EQ(clock.uptime() - start, std::chrono::seconds(c.endsAtSecond));
        const TransportTestRead read = runTask(transportTestDrain(stream));
        EXPECT_FALSE(read.error);
        ASSERT_EQ(read.samples.size(), 1u);
        EXPECT_EQ(read.samples[0].elapsed, c.endsAtSecond);
        // The acknowledgement of the last second's bytes may still be on its way.
        const std::int64_t taken = read.samples[0].transferredBytes;
        EXPECT_GE(taken, slow.bodyRead() - 2 * perSecond);
        EXPECT_LE(taken, slow.bodyRead() + slow.buffer);
        EXPECT_GT(slow.bodyRead(), perSecond * (c.endsAtSecond - 3));
    }
}

// A server that drips keeps no stage open: at its duration plus the grace
// (12 s here) the stage ends with what it measured; one request ends at its
// own ceiling (30 s) whatever the stage's duration, and its stage with it.
// An upload counts the body the server's side took, however its answer drips.
TEST_F(HTTPSpeedtestTransportTest, ADrippingServerEndsTheStageAtItsCeiling) {
    enum class Drip { DownloadBody, UploadInterimHeads, UploadReplyBody };
    struct Case {
        const char* name;
        Drip drip;
        double duration;
        int endsAtSecond;
        std::int64_t measures;  // 0: some of the 500 bytes of the body
    };
    const Case cases[] = {
        {"a download's body a byte a second", Drip::DownloadBody, 2, 12, 0},
        {"interim heads every three seconds", Drip::UploadInterimHeads, 2, 12, 1000},
        {"an upload's answer a byte a second", Drip::UploadReplyBody, 2, 12, 1000},
        {"a download's body in a long stage", Drip::DownloadBody, 100, 30, 0},
        {"an upload's answer in a long stage", Drip::UploadReplyBody, 100, 30, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pace = std::make_shared<ReplyGate>();
        LocalHTTPServer local;
        local.on("GET", "/dl", [pace](const ReceivedRequest&) {
            ServerReply reply = transportTestReply(200, std::string(500, 'x'));
            reply.trickle = Trickle{.pieceSize = 1, .pace = pace};
            return reply;
        });
        SpeedtestHostileServer hostile;
        SpeedtestServer s = serverAt();
        s.downloadURL = local.url("/dl");
        s.uploadURL = hostile.url();
        const Nanoseconds start = clock.uptime();
        const SpeedtestTransferStream stream = c.drip == Drip::DownloadBody ? transport->download(s, c.duration, 1000)
                                                                            : transport->upload(s, c.duration, 1000);
        if (c.drip == Drip::DownloadBody) {
            ASSERT_TRUE(spinUntil([&] { return pace->waiting() == 1; }));
        } else {
            ASSERT_TRUE(spinUntil([&] { return hostile.requested(); }));
            if (c.drip == Drip::UploadReplyBody) hostile.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        }
        int second = 0;
        for (; second < 40 && !stream.isTerminated(); ++second) {
            switch (c.drip) {
                case Drip::DownloadBody: pace->step(); break;
                case Drip::UploadInterimHeads:
                    if (second % 3 == 0) hostile.send("HTTP/1.1 100 Continue\r\n\r\n");
                    break;
                case Drip::UploadReplyBody: hostile.send(" "); break;
            }
            spinUntil([] { return false; }, 20ms);
            clock.advance(1s);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(stream.isTerminated());
        EXPECT_EQ(clock.uptime() - start, std::chrono::seconds(c.endsAtSecond));
        const TransportTestRead read = runTask(transportTestDrain(stream));
        EXPECT_FALSE(read.error);
        ASSERT_EQ(read.samples.size(), 1u);
        if (c.measures > 0) {
            EXPECT_EQ(read.samples[0].transferredBytes, c.measures);
        } else {
            EXPECT_GT(read.samples[0].transferredBytes, 0);
            EXPECT_LT(read.samples[0].transferredBytes, 500);
        }
        EXPECT_EQ(read.samples[0].elapsed, c.endsAtSecond);
        pace->open();
    }
}

}  // namespace
}  // namespace qiv::test
