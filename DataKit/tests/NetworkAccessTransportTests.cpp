#include "DataKit/API/NetworkAccessTransport.h"

#include "CoreKit/Async/Outcome.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtNetwork/QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::LocalHTTPServer;
using test::ManualClock;
using test::ReceivedRequest;
using test::ReplyGate;
using test::runTask;
using test::ServerReply;
using test::spinUntil;
using NetworkAccessTransportKind = TransportError::Kind;

// Counts the waits the transport starts on the manual clock: the idle wait
// starts over whenever data moves, so a new wait tells the test that the
// transport has seen data.
class CountingSleeper final : public Sleeper {
public:
    explicit CountingSleeper(Sleeper& inner) : inner_(inner) {}
    QCoro::Task<void> sleep(Nanoseconds duration, CancelToken token = {}) override {
        ++count_;
        return inner_.sleep(duration, std::move(token));
    }
    int count() const { return count_; }

private:
    Sleeper& inner_;
    std::atomic<int> count_{0};
};

// A send running in the background, so that a test can move the clock or the
// server while it is in flight.
class PendingSend {
public:
    explicit PendingSend(QCoro::Task<HTTPReply> task) {
        (void)[](QCoro::Task<HTTPReply> t, std::shared_ptr<Slot> slot)->QCoro::Task<void> {
            *slot = co_await detail::capture<HTTPReply>([&t]() -> QCoro::Task<HTTPReply> { return std::move(t); });
        }
        (std::move(task), slot_);
    }
    bool done() const { return slot_->has_value(); }
    HTTPReply result() { return detail::unwrap<HTTPReply>(std::move(**slot_)); }
    // The failure the send ended with; fails the test when it did not fail that way.
    TransportError transportError() {
        try {
            result();
        } catch (const TransportError& error) {
            return error;
        } catch (...) {}
        ADD_FAILURE() << "the send did not end with a TransportError";
        return TransportError(NetworkAccessTransportKind::Other, "");
    }

private:
    using Slot = std::optional<detail::Outcome<HTTPReply>>;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

HTTPRequest requestTo(QUrl url, std::string method = "GET", HTTPHeaders headers = {},
                      std::optional<std::string> body = std::nullopt) {
    HTTPRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return request;
}

TransportError transportErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const TransportError& error) {
        return error;
    }
    ADD_FAILURE() << "no TransportError was thrown";
    return TransportError(NetworkAccessTransportKind::Other, "");
}

std::uint16_t unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    probe.close();
    return port;
}

struct TransportTest : ::testing::Test {
    // Declared first so it goes last: the transport closes its connections before.
    LocalHTTPServer server;
    ManualClock clock;
    CountingSleeper sleeper{clock};
    NetworkAccessTransport transport{sleeper};

    HTTPReply sendNow(HTTPRequest request) { return runTask(transport.send(std::move(request)), 10s); }

    // Lets the event loop deliver what the loopback exchange has already
    // produced, after the transport was seen to react.
    void settle() {
        spinUntil([] { return false; }, 20ms);
    }
};

TEST_F(TransportTest, SendsMethodHeadersAndBodyExactlyAndReturnsTheWholeReply) {
    const std::string body = std::string("{\"名字\":\"值\"}") + '\0' + "\xff\r\n";
    server.on("POST", "/app/v1/items", [](const ReceivedRequest&) {
        return ServerReply{201,
                           {{"X-Server-Time", " 1704067200123 "},
                            {"ETag", "W/\"abc\""},
                            {"Retry-After", "30"},
                            {"Content-Type", "application/json"}},
                           std::string("{\"code\":0}") + '\0' + "\x01",
                           {},
                           {},
                           {}};
    });
    const HTTPHeaders headers = {
        {"Content-Type", "application/json"},    {"X-Request-Id", "0123456789abcdef"},
        {"Authorization", "Bearer token-value"}, {"X-Signature", "  spaced  value  "},
        {"If-None-Match", "\"etag-1\""},
    };
    const HTTPReply reply =
        sendNow(requestTo(server.url("/app/v1/items?b=2&a=%2F%E4%B8%AD&flag"), "POST", headers, body));

    ASSERT_EQ(server.requestCount(), 1u);
    const ReceivedRequest received = server.requests().front();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/app/v1/items");
    EXPECT_EQ(received.query, "b=2&a=%2F%E4%B8%AD&flag");
    EXPECT_EQ(received.body, body);
    EXPECT_EQ(received.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(received.header("Cookie"), std::nullopt);
    // Every header arrives with its value intact and in the order given.
    std::size_t searchFrom = 0;
    for (const auto& sent : headers) {
        const auto it = std::find_if(received.headers.begin() + static_cast<std::ptrdiff_t>(searchFrom),
                                     received.headers.end(), [&](const auto& h) { return h.first == sent.first; });
        ASSERT_NE(it, received.headers.end()) << sent.first << " missing or out of order";
        searchFrom = static_cast<std::size_t>(it - received.headers.begin()) + 1;
        // The server trims the optional spaces around a value, as HTTP says.
        EXPECT_EQ(it->second, sent.first == "X-Signature" ? "spaced  value" : sent.second) << sent.first;
    }

    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.header("x-server-time"), "1704067200123");
    EXPECT_EQ(reply.header("ETag"), "W/\"abc\"");
    EXPECT_EQ(reply.header("Retry-After"), "30");
    EXPECT_EQ(reply.header("Content-Type"), "application/json");
    EXPECT_EQ(reply.body, std::string("{\"code\":0}") + '\0' + "\x01");
}

TEST_F(TransportTest, EveryMethodGoesOutAsGivenWithItsBody) {
    server.onAnyRequest([](const ReceivedRequest&) { return ServerReply{204, {}, {}, {}, {}, {}}; });
    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::optional<std::string> contentLength;
    };
    const Case cases[] = {
        {"GET", std::nullopt, std::nullopt},
        {"DELETE", std::nullopt, std::nullopt},
        {"DELETE", "{\"reason\":1}", "12"},
        {"PUT", "x", "1"},
        {"PATCH", "{}", "2"},
        {"POST", std::nullopt, "0"},
        {"POST", "", "0"},
        {"OPTIONS", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::size_t before = server.requestCount();
        const HTTPReply reply =
            sendNow(requestTo(server.url("/m"), c.method, {{"Content-Type", "application/json"}}, c.body));
        EXPECT_EQ(reply.status, 204) << c.method;
        ASSERT_EQ(server.requestCount(), before + 1) << c.method;
        const ReceivedRequest received = server.requests().back();
        EXPECT_EQ(received.method, c.method);
        EXPECT_EQ(received.body, c.body.value_or("")) << c.method;
        EXPECT_EQ(received.header("Content-Length"), c.contentLength) << c.method;
    }
}

TEST_F(TransportTest, EveryHTTPStatusIsReturnedWithItsHeadersAndBody) {
    struct Case {
        int status;
        HTTPHeaders headers;
        std::string body;
    };
    const Case cases[] = {
        {500, {}, "<html>boom</html>"},
        {502, {{"Content-Type", "text/html"}}, "<html>bad gateway</html>"},
        {404, {}, "{\"code\":1004}"},
        {429, {{"Retry-After", "7"}}, "slow down"},
        {401, {{"WWW-Authenticate", "Bearer realm=\"api\""}}, "{\"code\":2001}"},
        {403, {}, ""},
        {304, {{"ETag", "\"v2\""}}, ""},
    };
    for (const auto& c : cases) {
        server.on("GET", "/status/" + std::to_string(c.status),
                  [c](const ReceivedRequest&) { return ServerReply{c.status, c.headers, c.body, {}, {}, {}}; });
        const HTTPReply reply = sendNow(requestTo(server.url("/status/" + std::to_string(c.status))));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body) << c.status;
        for (const auto& [name, value] : c.headers) EXPECT_EQ(reply.header(name), value) << c.status;
    }
}

TEST_F(TransportTest, RedirectIsReturnedAndNotFollowed) {
    server.on("GET", "/old", [](const ReceivedRequest&) {
        return ServerReply{302, {{"Location", "/new"}}, "moved", {}, {}, {}};
    });
    server.on("GET", "/new", [](const ReceivedRequest&) { return ServerReply{200, {}, "new", {}, {}, {}}; });
    const HTTPReply reply = sendNow(requestTo(server.url("/old")));
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("Location"), "/new");
    EXPECT_EQ(reply.body, "moved");
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(TransportTest, CookiesSetByAReplyAreNeverSentBack) {
    server.on("GET", "/login", [](const ReceivedRequest&) {
        return ServerReply{200, {{"Set-Cookie", "session=abc; Path=/"}, {"Set-Cookie", "other=1"}}, "ok", {}, {}, {}};
    });
    server.on("GET", "/next", [](const ReceivedRequest&) { return ServerReply{200, {}, "ok", {}, {}, {}}; });
    const HTTPReply first = sendNow(requestTo(server.url("/login")));
    EXPECT_TRUE(first.header("Set-Cookie").has_value()) << "the reply itself keeps its headers";
    sendNow(requestTo(server.url("/next")));
    sendNow(requestTo(server.url("/login")));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].header("Cookie"), std::nullopt);
    EXPECT_EQ(requests[2].header("Cookie"), std::nullopt);
}

TEST_F(TransportTest, RefusedConnectionFailsAtOnceWithoutSecretsInTheDescription) {
    const auto port = unusedPort();
    const auto request =
        requestTo(QUrl(QStringLiteral("http://127.0.0.1:%1/app").arg(port)), "POST",
                  {{"Authorization", "Bearer secret-token-value"}}, std::string("{\"password\":\"hunter2\"}"));
    // No clock is advanced: nothing waits for connectivity or a time-out.
    const TransportError error = transportErrorOf([&] { runTask(transport.send(request)); });
    EXPECT_EQ(error.kind(), NetworkAccessTransportKind::CannotConnect);
    const std::string description = error.what();
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find("secret-token-value"), std::string::npos);
    EXPECT_EQ(description.find("hunter2"), std::string::npos);
}

TEST_F(TransportTest, RequestsThatCannotBeSentSafelyFailBeforeAnythingGoesOut) {
    const HTTPRequest cases[] = {
        requestTo(server.url("/a"), "GET", {{"X-Token", "abc\r\nX-Injected: 1"}}),
        requestTo(server.url("/a"), "GET", {{"X-Token", std::string("a\0b", 3)}}),
        requestTo(server.url("/a"), "GET", {{"Bad Name", "v"}}),
        requestTo(server.url("/a"), "GET", {{"", "v"}}),
        requestTo(server.url("/a"), "GET /b HTTP/1.1\r\nX:"),
        requestTo(QUrl(QStringLiteral("file:///etc/hostname"))),
        requestTo(QUrl(QStringLiteral("ftp://127.0.0.1/"))),
        requestTo(QUrl()),
    };
    for (const auto& request : cases) {
        const TransportError error = transportErrorOf([&] { sendNow(request); });
        EXPECT_EQ(error.kind(), NetworkAccessTransportKind::InvalidRequest) << "nothing left the device";
        EXPECT_EQ(std::string(error.what()).find("Injected"), std::string::npos);
    }
    settle();
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST_F(TransportTest, ReplyCutShortIsAFailedExchangeNotAReply) {
    server.on("GET", "/cut", [](const ReceivedRequest&) {
        ServerReply reply;
        reply.raw = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
        return reply;
    });
    const TransportError error = transportErrorOf([&] { sendNow(requestTo(server.url("/cut"))); });
    EXPECT_EQ(error.kind(), NetworkAccessTransportKind::Other) << error.what();
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(TransportTest, IdleLimitEndsARequestWithoutData) {
    auto gate = std::make_shared<ReplyGate>();
    server.on("GET", "/slow", [gate](const ReceivedRequest&) {
        ServerReply reply{200, {}, "late", gate, {}, {}};
        return reply;
    });
    auto request = requestTo(server.url("/slow"));
    request.timeoutSeconds = 12.5;
    PendingSend send(transport.send(request));
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    settle();
    clock.advance(12'499ms);
    EXPECT_FALSE(send.done());
    clock.advance(1ms);
    ASSERT_TRUE(send.done());
    const TransportError error = send.transportError();
    EXPECT_EQ(error.kind(), NetworkAccessTransportKind::Timeout);
    EXPECT_NE(std::string(error.what()).find("12.5"), std::string::npos) << error.what();
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 1; })) << "the request is aborted";
}

TEST_F(TransportTest, NonPositiveIdleLimitMeansTheDefaultTwentySeconds) {
    auto gate = std::make_shared<ReplyGate>();
    server.onAnyRequest([gate](const ReceivedRequest&) { return ServerReply{200, {}, "late", gate, {}, {}}; });
    for (const double seconds : {0.0, -1.0, std::nan("")}) {
        auto request = requestTo(server.url("/slow"));
        request.timeoutSeconds = seconds;
        PendingSend send(transport.send(request));
        clock.advance(19'999ms);
        EXPECT_FALSE(send.done()) << seconds;
        clock.advance(1ms);
        ASSERT_TRUE(send.done()) << seconds;
        EXPECT_EQ(send.transportError().kind(), NetworkAccessTransportKind::Timeout);
    }
    gate->open();
}

// The body comes a piece at a time, each when the test steps the pace gate,
// with `step` of virtual time between pieces.
struct TrickleTest : TransportTest {
    std::shared_ptr<ReplyGate> pace = std::make_shared<ReplyGate>();
    std::string body = "abcdefghij";

    TrickleTest() {
        server.on("GET", "/trickle", [this](const ReceivedRequest&) {
            ServerReply reply{200, {{"Content-Type", "text/plain"}}, body, {}, test::Trickle{1, 0ms, pace}, {}};
            return reply;
        });
    }
    // Lets the next piece go and waits until the transport has seen it.
    bool nextPiece() {
        const int before = sleeper.count();
        pace->step();
        if (!spinUntil([&] { return sleeper.count() > before; })) return false;
        settle();
        return true;
    }
    HTTPRequest trickleRequest() {
        auto request = requestTo(server.url("/trickle"));
        request.timeoutSeconds = 25;
        return request;
    }
};

TEST_F(TrickleTest, DataKeepsTheIdleLimitFromFiring) {
    NetworkAccessTransport patient(sleeper, 10min);
    PendingSend send(patient.send(trickleRequest()));
    ASSERT_TRUE(spinUntil([&] { return pace->waiting() == 1; }));
    settle();
    // Ten pieces ten seconds apart: 90 s in all, far beyond the 25 s idle limit.
    for (std::size_t piece = 1; piece < body.size(); ++piece) {
        clock.advance(10s);
        ASSERT_FALSE(send.done()) << piece;
        ASSERT_TRUE(nextPiece()) << piece;
    }
    ASSERT_TRUE(spinUntil([&] { return send.done(); }));
    const HTTPReply reply = send.result();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, body);
}

TEST_F(TrickleTest, WholeTransferLimitEndsATransferThatKeepsTrickling) {
    PendingSend send(transport.send(trickleRequest()));
    ASSERT_TRUE(spinUntil([&] { return pace->waiting() == 1; }));
    settle();
    for (int piece = 1; piece <= 5; ++piece) {
        clock.advance(10s);
        ASSERT_TRUE(nextPiece()) << piece;
    }
    clock.advance(9'999ms);
    EXPECT_FALSE(send.done()) << "59.999 s in, with data every 10 s";
    clock.advance(1ms);
    ASSERT_TRUE(send.done());
    const TransportError error = send.transportError();
    EXPECT_EQ(error.kind(), NetworkAccessTransportKind::Timeout);
    EXPECT_NE(std::string(error.what()).find("60"), std::string::npos) << error.what();
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 1; }));
}

// --- Reply size cap -------------------------------------------------------------

constexpr std::int64_t cap = HTTPTransport::maxReplyBytes;

// `size` bytes that differ from place to place, so a lost or repeated piece shows.
std::string bodyOf(std::int64_t size) {
    std::string body(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
    return body;
}

TEST_F(TransportTest, ReplyBodyIsCappedHoweverItIsFramed) {
    enum class Framing { ContentLength, Chunked, UntilClose };
    struct Case {
        Framing framing;
        std::int64_t size;
        bool accepted;
    };
    const Case cases[] = {
        {Framing::ContentLength, cap, true}, {Framing::ContentLength, cap + 1, false},
        {Framing::Chunked, cap, true},       {Framing::Chunked, cap + 1, false},
        {Framing::UntilClose, cap, true},    {Framing::UntilClose, cap + 1, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/big/" + std::to_string(index++);
        const auto body = std::make_shared<const std::string>(bodyOf(c.size));
        server.on("GET", path, [body, framing = c.framing](const ReceivedRequest&) {
            ServerReply reply{200, {{"Content-Type", "application/json"}}, *body, {}, {}, {}};
            if (framing == Framing::Chunked) reply.trickle = test::Trickle{256 * 1024, 0ms, {}};
            if (framing == Framing::UntilClose) reply.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + *body;
            return reply;
        });
        const std::string label =
            "framing " + std::to_string(static_cast<int>(c.framing)) + ", " + std::to_string(c.size) + " bytes";
        if (c.accepted) {
            const HTTPReply reply = sendNow(requestTo(server.url(path)));
            EXPECT_EQ(reply.status, 200) << label;
            EXPECT_EQ(reply.body.size(), body->size()) << label;
            EXPECT_TRUE(reply.body == *body) << label;
        } else {
            const TransportError error = transportErrorOf([&] { sendNow(requestTo(server.url(path))); });
            EXPECT_EQ(error.kind(), NetworkAccessTransportKind::ReplyTooLarge) << label << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("响应过大"), std::string::npos) << error.what();
        }
    }
}

TEST_F(TransportTest, AnnouncedOversizeBodyIsRefusedBeforeItArrives) {
    auto pace = std::make_shared<ReplyGate>();
    const auto body = std::make_shared<const std::string>(bodyOf(cap + 1));
    server.on("GET", "/announced", [body, pace](const ReceivedRequest&) {
        // The first kilobyte goes at once, the rest only when the gate is stepped, which it never is.
        return ServerReply{
            200, {{"Content-Length", std::to_string(body->size())}}, *body, {}, test::Trickle{1024, 0ms, pace}, {}};
    });
    PendingSend send(transport.send(requestTo(server.url("/announced"))));
    ASSERT_TRUE(spinUntil([&] { return send.done(); })) << "refused on the announced length alone";
    EXPECT_EQ(send.transportError().kind(), NetworkAccessTransportKind::ReplyTooLarge);
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 1; })) << "the request is aborted";
}

TEST_F(TransportTest, StreamedBodyIsRefusedOnceItPassesTheCap) {
    auto pace = std::make_shared<ReplyGate>();
    const std::size_t piece = static_cast<std::size_t>(cap / 2 + 1);
    const auto body = std::make_shared<const std::string>(bodyOf(static_cast<std::int64_t>(piece) * 3));
    server.on("GET", "/stream", [body, pace](const ReceivedRequest&) {
        return ServerReply{200, {}, *body, {}, test::Trickle{piece, 0ms, pace}, {}};
    });
    PendingSend send(transport.send(requestTo(server.url("/stream"))));
    ASSERT_TRUE(spinUntil([&] { return pace->waiting() == 1; }));
    settle();
    EXPECT_FALSE(send.done()) << "half the cap is no reason to stop";
    pace->step();  // a second piece: past the cap, with a third still to come
    ASSERT_TRUE(spinUntil([&] { return send.done(); }));
    EXPECT_EQ(send.transportError().kind(), NetworkAccessTransportKind::ReplyTooLarge);
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 1; })) << "the third piece is never read";
}

// One chunked reply of `offered` bytes, sent as fast as the socket takes it,
// from a thread of its own with blocking writes: what it managed to hand to
// the socket before the client went away is what the client's side held.
// Its send buffer is kept small, so the count is not blurred by the kernel.
class FloodingServer {
public:
    explicit FloodingServer(std::int64_t offered) : offered_(offered) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the flooding server cannot listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FloodingServer() {
        thread_.join();
        ::close(listener_);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/flood").arg(port_)); }
    std::int64_t written() const { return written_.load(); }
    bool finished() const { return finished_.load(); }

private:
    // Waits at most ten seconds for `events` on `fd`.
    static bool ready(int fd, short events) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, 10'000) == 1 && (p.revents & events);
    }
    static bool sendAll(int fd, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            if (!ready(fd, POLLOUT)) return false;
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    void serve() {
        if (ready(listener_, POLLIN)) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                const int small = 64 * 1024;
                ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
                flood(fd);
                ::close(fd);
            }
        }
        finished_ = true;
    }
    void flood(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!ready(fd, POLLIN)) return;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")) {
            return;
        }
        constexpr std::size_t piece = 64 * 1024;
        const std::string chunk = "10000\r\n" + std::string(piece, 'x') + "\r\n";
        while (written_ < offered_) {
            if (!sendAll(fd, chunk)) return;
            written_ += static_cast<std::int64_t>(piece);
        }
        sendAll(fd, "0\r\n\r\n");
    }

    std::int64_t offered_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<std::int64_t> written_{0};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// A fast server's chunked reply far over the cap: the socket pushes back while
// the transport reads, so the refusal comes while the server still has most
// of it to send, and no more than about the cap was ever taken in.
TEST_F(TransportTest, AFastChunkedReplyOverTheCapIsRefusedBeforeItIsAllRead) {
    constexpr std::int64_t offered = 16 * cap;
    FloodingServer flood(offered);
    PendingSend send(transport.send(requestTo(flood.url())));
    ASSERT_TRUE(spinUntil([&] { return send.done(); }, 30s));
    EXPECT_EQ(send.transportError().kind(), NetworkAccessTransportKind::ReplyTooLarge);
    ASSERT_TRUE(spinUntil([&] { return flood.finished(); }, 30s));
    EXPECT_GT(flood.written(), cap);
    EXPECT_LT(flood.written(), cap + cap / 2) << "bytes the server got rid of before the refusal";
}

TEST_F(TransportTest, RepliesWithoutABodyMayAnnounceAnyLength) {
    struct Case {
        std::string method;
        int status;
    };
    const Case cases[] = {{"HEAD", 200}, {"GET", 304}};
    for (const auto& c : cases) {
        server.on(c.method, "/meta", [c](const ReceivedRequest&) {
            return ServerReply{c.status, {{"Content-Length", std::to_string(cap * 4)}, {"ETag", "\"v\""}}, "", {}, {},
                               {}};
        });
        const HTTPReply reply = sendNow(requestTo(server.url("/meta"), c.method));
        EXPECT_EQ(reply.status, c.status) << c.method;
        EXPECT_EQ(reply.body, "") << c.method;
        EXPECT_EQ(reply.header("ETag"), "\"v\"") << c.method;
    }
}

TEST_F(TransportTest, CancellingAbortsTheRequestAndClosesTheConnection) {
    auto gate = std::make_shared<ReplyGate>();
    server.on("GET", "/held", [gate](const ReceivedRequest&) { return ServerReply{200, {}, "never", gate, {}, {}}; });
    CancelSource source;
    PendingSend send(transport.send(requestTo(server.url("/held")), source.token()));
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    source.cancel();
    ASSERT_TRUE(send.done());
    EXPECT_THROW(send.result(), CancelledError);
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 1; }))
        << "the server sees the connection closed";
    EXPECT_EQ(clock.pendingSleepers(), 0u) << "no time limit is left running";
}

TEST_F(TransportTest, AlreadyCancelledTokenSendsNothing) {
    CancelSource source;
    source.cancel();
    EXPECT_THROW(runTask(transport.send(requestTo(server.url("/x")), source.token())), CancelledError);
    settle();
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST_F(TransportTest, ConcurrentSendsEachGetTheirOwnReply) {
    auto gate = std::make_shared<ReplyGate>();
    server.onAnyRequest([gate](const ReceivedRequest& request) {
        return ServerReply{200, {{"X-Path", request.path}}, "reply to " + request.path, gate, {}, {}};
    });
    std::vector<PendingSend> sends;
    for (const char* path : {"/one", "/two", "/three"}) sends.emplace_back(transport.send(requestTo(server.url(path))));
    // All three are at the server at once before any is answered.
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 3; }));
    gate->open();
    ASSERT_TRUE(
        spinUntil([&] { return std::all_of(sends.begin(), sends.end(), [](auto& s) { return s.done(); }); }));
    const char* paths[] = {"/one", "/two", "/three"};
    for (std::size_t i = 0; i < sends.size(); ++i) {
        const HTTPReply reply = sends[i].result();
        EXPECT_EQ(reply.header("X-Path"), paths[i]);
        EXPECT_EQ(reply.body, std::string("reply to ") + paths[i]);
    }
}

TEST_F(TransportTest, DestroyingTheTransportEndsRequestsInFlight) {
    auto gate = std::make_shared<ReplyGate>();
    server.onAnyRequest([gate](const ReceivedRequest&) { return ServerReply{200, {}, "late", gate, {}, {}}; });
    auto doomed = std::make_unique<NetworkAccessTransport>(sleeper);
    PendingSend send(doomed->send(requestTo(server.url("/held"))));
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    doomed.reset();
    ASSERT_TRUE(spinUntil([&] { return send.done(); }));
    EXPECT_EQ(send.transportError().kind(), NetworkAccessTransportKind::Other);
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 1; }));
}

}  // namespace
}  // namespace qiv
