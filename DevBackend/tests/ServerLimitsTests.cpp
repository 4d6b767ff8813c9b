#include "DevBackend/HTTPServer/LocalHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qiv {
namespace {

using namespace std::chrono_literals;

template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// One raw connection to the server, closed with the object.
class Peer {
public:
    explicit Peer(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Peer() { close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return connected_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool send(std::string_view data) const {
        while (!data.empty()) {
            const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    // Whether something (data or the end) arrives within `limit`.
    bool readable(std::chrono::milliseconds limit) const {
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
    }
    // True once the server has closed its side (what was sent before is read and dropped).
    bool closedByServer(std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char chunk[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            if (!readable(10ms)) continue;
            if (::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT) <= 0) return true;
        }
        return false;
    }
    // Reads until `text` has arrived (or 5 s passed, or the end).
    std::string readUntil(std::string_view text) const {
        std::string received;
        char chunk[65536];
        while (received.find(text) == std::string::npos && readable(5s)) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            received.append(chunk, static_cast<std::size_t>(n));
        }
        return received;
    }
    // Reads to the end of the connection.
    std::string readAll() const {
        std::string received;
        char chunk[65536];
        while (readable(5s)) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            received.append(chunk, static_cast<std::size_t>(n));
        }
        return received;
    }

private:
    int fd_;
    bool connected_ = false;
};

constexpr std::string_view keptAlive = "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
constexpr std::string_view closing = "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

void answerHello(LocalHTTPServer& server) {
    server.on("GET", "/hello", [](const ReceivedRequest&) { return ServerReply{200, {}, "hello", {}, {}, {}}; });
}

// The thread of every ended connection is joined and forgotten; the count of
// connections ever accepted stays.
TEST(LocalHTTPServerLimits, EndedConnectionsAreReclaimed) {
    LocalHTTPServer server;
    answerHello(server);
    for (int i = 0; i < 50; ++i) {
        Peer peer(server.port());
        ASSERT_TRUE(peer.send(closing));
        ASSERT_NE(peer.readAll().find("hello"), std::string::npos) << i;
    }
    EXPECT_TRUE(waitFor([&] { return server.liveConnections() == 0; })) << server.liveConnections() << " kept";
    EXPECT_EQ(server.connectionCount(), 50u);
}

// Beyond the cap a connection waits to be accepted, and is served once one ends.
TEST(LocalHTTPServerLimits, AtMostTheCapIsServedAtOnce) {
    LocalHTTPServer::Options options;
    options.maxConnections = 2;
    LocalHTTPServer server(options);
    answerHello(server);
    Peer first(server.port()), second(server.port());
    for (const Peer* peer : {&first, &second}) {
        ASSERT_TRUE(peer->send(keptAlive));
        ASSERT_NE(peer->readUntil("hello").find("hello"), std::string::npos);
    }
    Peer third(server.port());
    ASSERT_TRUE(third.connected()) << "the listen queue holds it";
    ASSERT_TRUE(third.send(keptAlive));
    EXPECT_FALSE(third.readable(150ms)) << "served beyond the cap";
    EXPECT_EQ(server.liveConnections(), 2u);
    first.close();
    EXPECT_NE(third.readUntil("hello").find("hello"), std::string::npos);
    EXPECT_EQ(server.connectionCount(), 3u);
}

// A request must arrive whole within the read limit: a silent client and one
// that sends a byte at a time (each well within the limit) are both cut off.
TEST(LocalHTTPServerLimits, SlowClientsAreCutOffAtTheReadLimit) {
    LocalHTTPServer::Options options;
    options.readLimit = 150ms;
    LocalHTTPServer server(options);
    answerHello(server);
    const struct {
        const char* name;
        std::string_view start;
        std::optional<std::chrono::milliseconds> byteEvery;
    } cases[] = {
        {"silent", "", std::nullopt},
        {"one header byte every 20 ms", "GET /hello HTTP/1.1\r\nX-Slow: ", 20ms},
        {"silent after a served request", keptAlive, std::nullopt},
    };
    for (const auto& c : cases) {
        Peer peer(server.port());
        ASSERT_TRUE(peer.send(c.start)) << c.name;
        const auto started = std::chrono::steady_clock::now();
        bool closed = false;
        while (!closed && std::chrono::steady_clock::now() - started < 2s) {
            // A send fails once the server has closed its side.
            if (c.byteEvery && !peer.send("x")) closed = true;
            if (!closed) closed = peer.closedByServer(c.byteEvery.value_or(2s));
        }
        EXPECT_TRUE(closed) << c.name << ": not cut off within 2 s";
    }
    EXPECT_TRUE(waitFor([&] { return server.liveConnections() == 0; }));
}

// A head with a control character in its target or fields, a space in its
// target or two different lengths is refused before any handler sees it.
TEST(LocalHTTPServerLimits, HeadsThatCouldForgeOrSmuggleAreRefused) {
    LocalHTTPServer server;
    std::atomic<int> handled = 0;
    server.on("POST", "/echo", [&](const ReceivedRequest& request) {
        ++handled;
        return ServerReply{200, {}, "got " + request.body, {}, {}, {}};
    });
    server.on("GET", "/ok", [&](const ReceivedRequest&) {
        ++handled;
        return ServerReply{200, {}, "fine", {}, {}, {}};
    });
    const struct {
        const char* name;
        std::string request;
        int status;
        const char* body;
    } cases[] = {
        {"sound", "GET /ok HTTP/1.1\r\nConnection: close\r\n\r\n", 200, "fine"},
        {"escape in the path", "GET /ok\x1b[2J HTTP/1.1\r\nConnection: close\r\n\r\n", 400, nullptr},
        {"line feed in the path", "GET /ok\nforged HTTP/1.1\r\nConnection: close\r\n\r\n", 400, nullptr},
        {"DEL in the query", "GET /ok?a=\x7f HTTP/1.1\r\nConnection: close\r\n\r\n", 400, nullptr},
        {"space in the target", "GET /ok /other HTTP/1.1\r\nConnection: close\r\n\r\n", 400, nullptr},
        {"line feed in a field", "GET /ok HTTP/1.1\r\nX-A: a\nX-B: b\r\nConnection: close\r\n\r\n", 400, nullptr},
        {"tab in a field", "GET /ok HTTP/1.1\r\nX-A: a\tb\r\nConnection: close\r\n\r\n", 200, "fine"},
        {"two different lengths",
         "POST /echo HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\nConnection: close\r\n\r\nabcd", 400,
         nullptr},
        {"chunked with a length",
         "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\nConnection: close\r\n\r\n"
         "3\r\nabc\r\n0\r\n\r\n",
         400, nullptr},
        {"the same length twice",
         "POST /echo HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 3\r\nConnection: close\r\n\r\nabc", 200,
         "got abc"},
    };
    for (const auto& c : cases) {
        const int before = handled;
        Peer peer(server.port());
        ASSERT_TRUE(peer.send(c.request)) << c.name;
        const std::string reply = peer.readAll();
        EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << c.name << ": " << reply;
        if (c.body) {
            EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), c.body) << c.name;
        } else {
            EXPECT_EQ(handled, before) << c.name << ": a handler saw it";
        }
    }
}

// A streamed body goes out with its length, one bounded piece in memory at a
// time, and what its maker holds is let go once it is written.
TEST(LocalHTTPServerLimits, AStreamedBodyIsMadeAPieceAtATime) {
    LocalHTTPServer server;
    constexpr std::uint64_t length = 3 * 1024 * 1024 + 5;
    std::atomic<std::size_t> largestPiece = 0;
    std::mutex lock;
    std::weak_ptr<int> watch;
    server.on("GET", "/big", [&](const ReceivedRequest&) {
        auto kept = std::make_shared<int>(0);
        {
            std::lock_guard guard(lock);
            watch = kept;
        }
        ServerReply reply{200, {}, {}, {}, {}, {}};
        reply.stream = StreamedBody{length, [&, kept](std::uint64_t offset, char* piece, std::size_t size) {
                                        largestPiece = std::max<std::size_t>(largestPiece, size);
                                        for (std::size_t i = 0; i < size; ++i)
                                            piece[i] = static_cast<char>('a' + (offset + i) % 26);
                                    }};
        return reply;
    });
    Peer peer(server.port());
    ASSERT_TRUE(peer.send("GET /big HTTP/1.1\r\nConnection: close\r\n\r\n"));
    const std::string reply = peer.readAll();
    const auto headEnd = reply.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    EXPECT_NE(reply.find("Content-Length: " + std::to_string(length) + "\r\n"), std::string::npos);
    const std::string body = reply.substr(headEnd + 4);
    ASSERT_EQ(body.size(), length);
    EXPECT_EQ(body[0], 'a');
    EXPECT_EQ(body[length - 1], static_cast<char>('a' + (length - 1) % 26));
    EXPECT_LE(largestPiece, 64u * 1024);
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard guard(lock);
        return watch.expired();
    })) << "what the stream holds was kept";
}

// A server that goes away mid-body: the whole length is announced, the first
// bytes go out, then the connection ends, plain or trickled.
TEST(LocalHTTPServerLimits, ABodyCutShortClosesTheConnection) {
    LocalHTTPServer server;
    const std::string whole(1000, 'x');
    for (const bool trickled : {false, true}) {
        server.on("GET", "/cut", [&](const ReceivedRequest&) {
            ServerReply reply;
            reply.headers = {{"Content-Length", std::to_string(whole.size())}};
            reply.body = whole;
            reply.closeAfter = 400;
            if (trickled) reply.trickle = Trickle{100, 1ms, nullptr};
            return reply;
        });
        Peer peer(server.port());
        ASSERT_TRUE(peer.send("GET /cut HTTP/1.1\r\n\r\n"));
        const std::string reply = peer.readAll();
        const auto headEnd = reply.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos) << trickled;
        EXPECT_NE(reply.find("Content-Length: 1000\r\n"), std::string::npos) << trickled;
        EXPECT_EQ(reply.substr(headEnd + 4), std::string(400, 'x')) << trickled;
    }
}

TEST(LocalHTTPServerLimits, ARangedReplyAnswersTheRestOrTheWhole) {
    const std::string body = "0123456789";
    struct Case {
        const char* range;
        int status;
        const char* sent;
        const char* contentRange;
    };
    const Case cases[] = {
        {"", 200, "0123456789", ""},
        {"bytes=4-", 206, "456789", "bytes 4-9/10"},
        {"bytes=0-", 206, "0123456789", "bytes 0-9/10"},
        {"bytes=9-", 206, "9", "bytes 9-9/10"},
        {"bytes=10-", 200, "0123456789", ""},  // past the end
        {"bytes=2-5", 200, "0123456789", ""},  // only open ranges are honoured
        {"items=4-", 200, "0123456789", ""},
    };
    for (const auto& c : cases) {
        ReceivedRequest request;
        if (*c.range) request.headers = {{"Range", c.range}};
        const ServerReply reply = rangedReply(request, body, {{"Content-Type", "text/plain"}});
        EXPECT_EQ(reply.status, c.status) << c.range;
        EXPECT_EQ(reply.body, c.sent) << c.range;
        EXPECT_EQ(headerValue(reply.headers, "Content-Range").value_or(""), c.contentRange) << c.range;
        EXPECT_EQ(headerValue(reply.headers, "Accept-Ranges"), "bytes") << c.range;
        EXPECT_EQ(reply.headers.front().first, "Content-Type") << c.range;
    }
}

}  // namespace
}  // namespace qiv
