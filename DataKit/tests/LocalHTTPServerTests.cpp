#include "TestSupport/Data/LocalHTTPServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::LocalHTTPServer;
using test::ReceivedRequest;
using test::ReplyGate;
using test::ServerReply;

// A blocking client that writes raw bytes and reads what comes back: the
// server runs on threads of its own, so the test thread may block.
class RawClient {
public:
    explicit RawClient(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(); }
    bool connected() const { return connected_; }
    void write(const std::string& data) {
        ASSERT_EQ(::send(fd_, data.data(), data.size(), MSG_NOSIGNAL), ssize_t(data.size()));
    }
    // Reads until `marker` has arrived `count` times, the peer closes or 5 s pass.
    std::string readUntil(const std::string& marker, int count = 1) {
        for (;;) {
            int seen = 0;
            for (auto at = received_.find(marker); at != std::string::npos; at = received_.find(marker, at + 1)) ++seen;
            if (seen >= count) return received_;
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return received_;
            received_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(LocalHTTPServer, RecordsRequestsAsSentAndAnswersOnOneConnection) {
    LocalHTTPServer server;
    server.on("POST", "/echo", [](const ReceivedRequest& request) {
        return ServerReply{200, {{"X-Seen", request.header("x-b").value_or("-")}}, "got " + request.body, {}, {}, {}};
    });
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    // A chunked body, then a second request on the same connection.
    client.write(
        "POST /echo?z=1&a=%20 HTTP/1.1\r\nHost: x\r\nX-B: two words \r\nX-A: 1\r\nTransfer-Encoding: chunked\r\n\r\n"
        "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n"
        "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nfg");
    const std::string replies = client.readUntil("got ", 2);
    EXPECT_NE(replies.find("HTTP/1.1 200 OK\r\nX-Seen: two words\r\nContent-Length: 9\r\n\r\ngot abcde"),
              std::string::npos)
        << replies;
    EXPECT_NE(replies.find("got fg"), std::string::npos) << replies;

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/echo");
    EXPECT_EQ(requests[0].query, "z=1&a=%20");
    EXPECT_EQ(requests[0].body, "abcde");
    ASSERT_EQ(requests[0].headers.size(), 4u);
    EXPECT_EQ(requests[0].headers[1], (std::pair<std::string, std::string>("X-B", "two words")));
    EXPECT_EQ(requests[0].headers[2].first, "X-A");
    EXPECT_EQ(requests[1].query, "");
    EXPECT_EQ(requests[1].body, "fg");
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST(LocalHTTPServer, UnroutedRequestsGoToTheCatchAllOrGetA404) {
    LocalHTTPServer server;
    server.on("GET", "/known", [](const ReceivedRequest&) { return ServerReply{200, {}, "known", {}, {}, {}}; });
    server.on("GET", "/throws", [](const ReceivedRequest&) -> ServerReply { throw std::runtime_error("boom"); });
    {
        RawClient client(server.port());
        client.write("POST /known HTTP/1.1\r\nContent-Length: 0\r\n\r\nGET /throws HTTP/1.1\r\n\r\n");
        const std::string replies = client.readUntil("boom");
        EXPECT_NE(replies.find("HTTP/1.1 404 Not Found"), std::string::npos) << "the route is for GET only";
        EXPECT_NE(replies.find("no handler for POST /known"), std::string::npos);
        EXPECT_NE(replies.find("HTTP/1.1 500 Internal Server Error"), std::string::npos);
    }
    server.onAnyRequest([](const ReceivedRequest& request) { return ServerReply{202, {}, request.path, {}, {}, {}}; });
    RawClient client(server.port());
    client.write("DELETE /anything HTTP/1.1\r\nConnection: close\r\n\r\n");
    const std::string reply = client.readUntil("\r\n\r\n/anything");
    EXPECT_EQ(reply.rfind("HTTP/1.1 202 ", 0), 0u) << reply;
}

// A request that cannot be read whole is answered with its status and the
// connection closed; the refusal hook sees every one, and the server goes on.
TEST(LocalHTTPServer, RefusesOversizedAndMalformedRequestsAndKeepsServing) {
    LocalHTTPServer::Options options;
    options.maxHeadSize = 256;
    options.maxBodySize = 16;
    LocalHTTPServer server(options);
    std::vector<int> refused;
    std::mutex refusedLock;
    server.onRefusal([&](int status, const std::string& reason) {
        std::lock_guard guard(refusedLock);
        refused.push_back(status);
        return ServerReply{status, {}, "refused: " + reason, {}, {}, {}};
    });
    server.onAnyRequest(
        [](const ReceivedRequest& request) { return ServerReply{200, {}, "ok " + request.body, {}, {}, {}}; });
    const struct {
        std::string request;
        std::string statusLine;
    } cases[] = {
        {"GET / HTTP/1.1\r\nX-Long: " + std::string(400, 'a') + "\r\n\r\n", "HTTP/1.1 431 "},
        {"POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\n" + std::string(17, 'b'), "HTTP/1.1 413 "},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + std::string(32, 'c') + "\r\n0\r\n\r\n",
         "HTTP/1.1 413 "},
        {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", "HTTP/1.1 400 "},
        {"GARBAGE\r\n\r\n", "HTTP/1.1 400 "},
        {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", "HTTP/1.1 400 "},
    };
    for (const auto& c : cases) {
        RawClient client(server.port());
        client.write(c.request);
        const std::string reply = client.readUntil("refused: ");
        EXPECT_EQ(reply.rfind(c.statusLine, 0), 0u) << reply;
        EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
    }
    {
        std::lock_guard guard(refusedLock);
        EXPECT_EQ(refused, (std::vector<int>{431, 413, 413, 400, 400, 400}));
    }
    EXPECT_EQ(server.requestCount(), 0u) << "no refused request reaches a handler";
    RawClient client(server.port());
    client.write("POST / HTTP/1.1\r\nContent-Length: 16\r\n\r\n" + std::string(16, 'd'));
    EXPECT_NE(client.readUntil("ok dddd").find("HTTP/1.1 200 OK"), std::string::npos);
}

TEST(LocalHTTPServer, TrickledBodyGoesOutInChunksAtThePaceOfTheGate) {
    LocalHTTPServer server;
    auto pace = std::make_shared<ReplyGate>();
    server.onAnyRequest([pace](const ReceivedRequest&) {
        return ServerReply{200, {}, "abcde", {}, test::Trickle{2, 0ms, pace}, {}};
    });
    RawClient client(server.port());
    client.write("GET / HTTP/1.1\r\n\r\n");
    EXPECT_NE(client.readUntil("2\r\nab\r\n").find("Transfer-Encoding: chunked"), std::string::npos);
    ASSERT_TRUE(waitFor([&] { return pace->waiting() == 1; }));
    pace->step();
    EXPECT_NE(client.readUntil("2\r\ncd\r\n").find("2\r\ncd\r\n"), std::string::npos);
    pace->open();
    EXPECT_NE(client.readUntil("1\r\ne\r\n0\r\n\r\n").find("1\r\ne\r\n0\r\n\r\n"), std::string::npos);
}

TEST(LocalHTTPServer, HeldReplyNoticesTheClientLeavingAndEveryWaitIsBounded) {
    LocalHTTPServer server(300ms);
    auto gate = std::make_shared<ReplyGate>();
    server.onAnyRequest([gate](const ReceivedRequest&) { return ServerReply{200, {}, "late", gate, {}, {}}; });
    {
        RawClient leaving(server.port());
        leaving.write("GET /leave HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(waitFor([&] { return gate->waiting() == 1; }));
    }
    EXPECT_TRUE(waitFor([&] { return server.abandonedReplies() == 1; }));
    // A gate nobody opens lets the reply go after the server's wait limit.
    RawClient patient(server.port());
    patient.write("GET /stay HTTP/1.1\r\n\r\n");
    EXPECT_NE(patient.readUntil("late").find("late"), std::string::npos);
    EXPECT_EQ(server.abandonedReplies(), 1u);
}

TEST(LocalHTTPServer, StopsPromptlyWithRepliesStillHeld) {
    auto server = std::make_unique<LocalHTTPServer>(1min);
    auto gate = std::make_shared<ReplyGate>();
    server->onAnyRequest([gate](const ReceivedRequest&) { return ServerReply{200, {}, "never", gate, {}, {}}; });
    RawClient held(server->port());
    held.write("GET / HTTP/1.1\r\n\r\n");
    RawClient idle(server->port());
    ASSERT_TRUE(waitFor([&] { return gate->waiting() == 1 && server->connectionCount() == 2; }));
    const auto started = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

}  // namespace
}  // namespace qiv
