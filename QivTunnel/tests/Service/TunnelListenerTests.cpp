#include "QivTunnel/Service/TunnelListener.h"
#include "QivTunnel/tests/Service/ServiceHarness.h"
#include "TestSupport/LogCapture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace Op = TunnelProtocol::Op;

// A peer connected by hand (plain descriptors, no Qt), waiting in the backlog
// until the service accepts it; while the backlog is full, the service runs.
int connectRaw(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_TRUE(test::spinUntil([&] {
        return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EISCONN;
    })) << std::strerror(errno);
    return fd;
}

// Everything the peer gets until the service's end is closed; none while it is still open.
std::optional<QByteArray> readToEnd(int fd) {
    QByteArray got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            got.append(buffer, n);
            continue;
        }
        if (n == 0 || errno == ECONNRESET) return got;
        return std::nullopt;
    }
}

// The listening descriptor of the socket at `path` in this process.
int listeningDescriptor(const fs::path& path) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_un address{};
        socklen_t length = sizeof address;
        int listening = 0;
        socklen_t size = sizeof listening;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sun_family != AF_UNIX)
            continue;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening == 0) continue;
        if (path == address.sun_path) return fd;
    }
    return -1;
}

class TunnelListenerTest : public ::testing::Test {
protected:
    test::ServiceHarness h;
};

// Refused peers (over the user's cap, over the cap of all) read why and then
// the end at once, without a frame time passing; the service keeps at most
// a few of them open, holding nothing they send, and none after a frame time.
TEST_F(TunnelListenerTest, RefusedPeersHearWhyAndAreLetGoAtOnce) {
    h.start({.maxConnectionsPerUser = 2, .maxConnections = 3, .maxRefusedHeld = 4, .maxRefusedHeldPerUser = 2});
    h.actAs = 1000;
    auto first = h.connect();
    auto second = h.connect();
    h.actAs = 1001;
    auto third = h.connect();
    const struct {
        const char* name;
        uid_t user;
    } refusals[] = {
        {"over the user's cap", 1000}, {"over the cap of all", 1001}, {"a newcomer when all are taken", 1002}};
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        h.actAs = c.user;
        auto refused = h.connect(true, false);
        ASSERT_TRUE(refused->refused);
        EXPECT_EQ(refused->refused->value(QStringLiteral("message")).toString(),
                  QStringLiteral("连接过多，请稍后再试"));
        EXPECT_TRUE(refused->waitClosed());
    }

    // A flood of refused peers that keep writing: each hears why and the end;
    // what they send is not kept.
    std::vector<int> flood;
    for (int i = 0; i < 40; ++i) flood.push_back(connectRaw(h.service->managementSocket()));
    const QByteArray request(64 * 1024, 'x');
    for (int fd : flood) (void)::send(fd, request.constData(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    for (int fd : flood) {
        std::optional<QByteArray> got;
        ASSERT_TRUE(test::spinUntil([&] { return (got = readToEnd(fd)).has_value(); }));
        TunnelFrameReader reader;
        reader.append(*got);
        const auto message = reader.next();
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->contains(QStringLiteral("refused")));
        EXPECT_LE(h.service->refusedCount(), 2u);  // the test's own uid is one user
        ::close(fd);
    }
    EXPECT_EQ(h.service->connectionCount(), 3u);
    h.clock.advance(TunnelFrame::defaultFrameTime);
    EXPECT_TRUE(test::spinUntil([&] { return h.service->refusedCount() == 0; }));

    // Room again once a connection goes; the sockets served all along.
    first->socket.disconnectFromServer();
    ASSERT_TRUE(test::spinUntil([&] { return h.service->connectionCount() == 2; }));
    h.actAs = 1002;
    auto later = h.connect();
    EXPECT_TRUE(later->result(Op::loadAll).contains(QStringLiteral("configurations")));
}

// A listening socket that fails is noticed, logged and listened again at its
// path: the program never runs on without its sockets.
TEST_F(TunnelListenerTest, AListeningSocketThatFailsIsListenedAgain) {
    const struct {
        const char* name;
        void (*spoil)(int listening);
    } failures[] = {
        // Refuses every peer and reads as ready for ever.
        {"shut down", [](int listening) { ASSERT_EQ(::shutdown(listening, SHUT_RDWR), 0); }},
        // Accepting fails outright.
        {"no longer listening",
         [](int listening) {
             const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             ASSERT_GE(::dup3(other, listening, O_CLOEXEC), 0);
             ::close(other);
         }},
    };
    for (const auto& failure : failures) {
        h.service.reset();
        h.start();
        for (const fs::path& path : {h.service->managementSocket(), h.service->configurationSocket()}) {
            SCOPED_TRACE(std::string(failure.name) + ", " + path.filename().string());
            const int listening = listeningDescriptor(path);
            ASSERT_GE(listening, 0);
            test::LogCapture log;
            failure.spoil(listening);
            ASSERT_TRUE(test::spinUntil([&] { return log.contains(QStringLiteral("已重新监听")); }, 5s))
                << log.joined().toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("监听套接字出错")));
            EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
        }
        auto client = h.connect();
        EXPECT_TRUE(client->result(Op::loadAll).contains(QStringLiteral("configurations")));
        auto configuration = h.connect(false);
        EXPECT_FALSE(configuration->result(TunnelConfigRequest::Handshake::op).isEmpty());
    }
}

// With every descriptor in use, waiting peers are taken with the one kept in
// reserve, told the service is busy and closed; the sockets stay, and serve
// again once descriptors are free.
TEST_F(TunnelListenerTest, RunningOutOfDescriptorsKeepsTheSocketsAndLetsPeersGo) {
    h.start();
    std::vector<int> waiting;
    for (int i = 0; i < 3; ++i) waiting.push_back(connectRaw(h.service->managementSocket()));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = ::dup(0);
    ::close(lowest);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(lowest) + 32;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::dup(0)) >= 0;) filler.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    std::vector<QByteArray> heard(waiting.size());
    const bool allLetGo = test::spinUntil([&] {
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (waiting[i] < 0) continue;
            if (auto got = readToEnd(waiting[i])) {
                heard[i] = *got;
                waiting[i] = -(waiting[i] + 2);  // done; closed below
            }
        }
        return std::all_of(waiting.begin(), waiting.end(), [](int fd) { return fd < 0; });
    });
    const bool socketsStayed = fs::exists(fs::symlink_status(h.service->managementSocket())) &&
                               fs::exists(fs::symlink_status(h.service->configurationSocket()));
    for (int fd : filler) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    for (int& fd : waiting) ::close(fd < 0 ? -fd - 2 : fd);

    ASSERT_TRUE(allLetGo);
    EXPECT_TRUE(socketsStayed);
    for (const QByteArray& bytes : heard) {
        TunnelFrameReader reader;
        reader.append(bytes);
        const auto message = reader.next();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->value(QStringLiteral("refused")).toMap().value(QStringLiteral("message")).toString(),
                  QStringLiteral("连接过多，请稍后再试"));
    }
    auto client = h.connect();
    EXPECT_TRUE(client->result(Op::loadAll).contains(QStringLiteral("configurations")));
}

}  // namespace
}  // namespace qiv
