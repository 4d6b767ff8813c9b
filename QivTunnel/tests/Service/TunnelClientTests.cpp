#include "QivTunnel/Client/TunnelClientConnection.h"
#include "QivTunnel/Client/TunnelConfigSocketClient.h"
#include "QivTunnel/Client/TunnelServiceClient.h"
#include "QivTunnel/tests/Service/ServiceHarness.h"

#include "TestSupport/LogCapture.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/tests/PayloadSamples.h"

#include <QtCore/QPointer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <algorithm>

#include <unistd.h>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using Status = TunnelConnectionStatus;
using test::runTask;
using test::ServiceHarness;

TunnelVPNConfiguration sample() {
    TunnelVPNConfiguration c;
    c.localizedDescription = "Qiv 浏览器";
    c.enabled = true;
    c.protocolConfiguration.providerBundleIdentifier = "com.veltrasso.qiv.tunnel";
    c.protocolConfiguration.providerConfiguration =
        nlohmann::json{{"com.veltrasso.tunnel-meta", {{"formatVersion", 2}}}};
    return c;
}

template <class T>
TunnelClientError failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const TunnelClientError& error) {
        return error;
    }
    ADD_FAILURE() << "did not fail";
    return TunnelClientError(TunnelClientError::Kind::Unavailable, "", "");
}

class TunnelClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.temp.valid());
        h.start();
    }

    TunnelServiceClient::Settings settings() { return {.runFolder = h.temp.path() / "run", .serverUid = ::geteuid()}; }

    ServiceHarness h;
    TunnelServiceClient client{settings(), h.clock};
};

TEST_F(TunnelClientTest, TheApplicationsWholeRoundThroughTheClient) {
    std::vector<TunnelStatusEvent> reports;
    QObject::connect(&client, &TunnelServiceClient::statusChanged,
                     [&](const TunnelStatusEvent& report) { reports.push_back(report); });
    runTask(client.subscribe());

    const TunnelVPNConfiguration saved = runTask(client.save(sample()));
    ASSERT_FALSE(saved.identifier.empty());
    EXPECT_EQ(runTask(client.loadAll()), std::vector<TunnelVPNConfiguration>{saved});
    EXPECT_EQ(runTask(client.status(saved.identifier)).status, Status::Disconnected);

    TunnelStartOptions options;
    options[TunnelConfigTransport::payloadKey] = Bytes{1, 2, 3};
    options[TunnelConfigTransport::configIdKey] = std::string("c-1");
    const std::uint64_t sequence = runTask(client.start(saved.identifier, options));
    ASSERT_TRUE(test::spinUntil([&] { return !reports.empty() && reports.back().status.status == Status::Connected; }));
    ASSERT_EQ(h.runner.starts.size(), 1u);
    EXPECT_EQ(h.runner.starts[0].options, options);
    EXPECT_EQ(h.runner.starts[0].startSequence, sequence);
    EXPECT_EQ(reports.front().status.status, Status::Connecting);
    EXPECT_EQ(reports.back().identifier, saved.identifier);
    EXPECT_EQ(reports.back().status.connectedDate, h.clock.now());
    const TunnelStatus now = runTask(client.status(saved.identifier));
    EXPECT_EQ(now.status, Status::Connected);
    EXPECT_EQ(now.connectedDate, h.clock.now());

    EXPECT_FALSE(runTask(client.stop(saved.identifier, sequence - 1)));
    EXPECT_TRUE(runTask(client.stop(saved.identifier, sequence)));
    ASSERT_TRUE(test::spinUntil([&] { return reports.back().status.status == Status::Disconnected; }));
    EXPECT_TRUE(runTask(client.remove(saved.identifier)));
    EXPECT_TRUE(runTask(client.loadAll()).empty());
}

TEST_F(TunnelClientTest, MessagesGetTheTunnelsReplyOrNothingWhenTimeRunsOut) {
    const auto saved = runTask(client.save(sample()));
    EXPECT_FALSE(runTask(client.sendMessage(saved.identifier, Bytes{'p'}, std::chrono::seconds(5))));
    runTask(client.start(saved.identifier, std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    h.runner.messageReply = Bytes{'o', 'k'};
    EXPECT_EQ(runTask(client.sendMessage(saved.identifier, Bytes{'p'}, std::chrono::seconds(5))), (Bytes{'o', 'k'}));

    h.runner.holdMessages = true;
    std::optional<std::optional<Bytes>> outcome;
    auto wait = [](TunnelServiceClient* c, std::string id,
                   std::optional<std::optional<Bytes>>* out) -> QCoro::Task<void> {
        *out = co_await c->sendMessage(id, Bytes{'p'}, std::chrono::seconds(5));
    };
    auto task = wait(&client, saved.identifier, &outcome);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.heldMessages() == 1; }));
    h.clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(test::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    // The late reply is dropped quietly.
    h.runner.releaseMessages();
    test::spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(runTask(client.status(saved.identifier)).status, Status::Connected);
}

TEST_F(TunnelClientTest, CallsWaitingWhenTheClientGoesAwayEndAtOnce) {
    const auto saved = runTask(client.save(sample()));
    runTask(client.start(saved.identifier, std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    h.runner.holdMessages = true;
    auto doomed = std::make_unique<TunnelServiceClient>(settings(), h.clock);
    std::optional<std::optional<Bytes>> outcome;
    auto wait = [](TunnelServiceClient* c, std::string id,
                   std::optional<std::optional<Bytes>>* out) -> QCoro::Task<void> {
        *out = co_await c->sendMessage(id, Bytes{'p'}, std::chrono::hours(1));
    };
    auto task = wait(doomed.get(), saved.identifier, &outcome);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.heldMessages() == 1; }));
    doomed.reset();
    // No time passes on the clock: the call ends because its connection went away.
    ASSERT_TRUE(test::spinUntil([&] { return outcome.has_value(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(*outcome);
    h.runner.releaseMessages();
}

TEST_F(TunnelClientTest, TheLastDisconnectErrorComesBackWhole) {
    const auto saved = runTask(client.save(sample()));
    EXPECT_FALSE(runTask(client.lastDisconnectError(saved.identifier)));
    runTask(client.start(saved.identifier, std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    const auto error = TunnelSystemError{"com.veltrasso.PacketTunnel", 3, "节点不可用", nullptr}.wrapping(
        TunnelSystemError{"NSPOSIXErrorDomain", 61, "refused", nullptr});
    h.runner.goDown(error);
    EXPECT_EQ(runTask(client.lastDisconnectError(saved.identifier)), error);
}

TEST_F(TunnelClientTest, RefusalsCarryTheProgramsCodeAndText) {
    const TunnelClientError missing = failureOf(client.start("nope", std::nullopt));
    EXPECT_EQ(missing.kind(), TunnelClientError::Kind::Rejected);
    EXPECT_EQ(missing.code(), "notFound");
    EXPECT_EQ(missing.message(), "VPN 配置不存在");

    h.actAs = 1000;
    const auto saved = runTask(client.save(sample()));
    runTask(client.start(saved.identifier, std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    h.actAs = 1001;
    TunnelServiceClient other(settings(), h.clock);
    const auto theirs = runTask(other.save(sample()));
    const TunnelClientError busy = failureOf(other.start(theirs.identifier, std::nullopt));
    EXPECT_EQ(busy.code(), "busy");
    EXPECT_NE(busy.message().find("另一位用户"), std::string::npos);
}

TEST_F(TunnelClientTest, AProgramTheServiceRefusesLearnsWhy) {
    h.service.reset();
    h.start();
    h.deletedExecutable = true;
    TunnelServiceClient replaced(settings(), h.clock);
    const TunnelClientError error = failureOf(replaced.loadAll());
    EXPECT_EQ(error.kind(), TunnelClientError::Kind::Refused) << error.message();
    EXPECT_EQ(error.code(), "restartRequired");
    EXPECT_NE(error.message().find("重新打开"), std::string::npos);
}

TEST_F(TunnelClientTest, TheClientChecksTheServerBeforeSendingAnything) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder another owner";
    const fs::path run = h.temp.path() / "run";
    struct Case {
        const char* name;
        std::function<void()> spoil;
        uid_t expectedServer;
        std::function<void()> repair;
    };
    const std::vector<Case> cases = {
        {"folder of another user", [&] { ::chown(run.c_str(), 65534, 0); }, ::geteuid(),
         [&] { ::chown(run.c_str(), 0, 0); }},
        {"folder others may write", [&] { ::chmod(run.c_str(), 0777); }, ::geteuid(),
         [&] { ::chmod(run.c_str(), 0755); }},
        // Folder and socket file say uid 4242, but the process that accepts runs as root.
        {"server of another user",
         [&] {
             ::chown(run.c_str(), 4242, 0);
             ::chown((run / "manage.sock").c_str(), 4242, 0);
         },
         4242,
         [&] {
             ::chown(run.c_str(), 0, 0);
             ::chown((run / "manage.sock").c_str(), 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        TunnelServiceClient wary({.runFolder = run, .serverUid = c.expectedServer}, h.clock);
        const TunnelClientError error = failureOf(wary.loadAll());
        EXPECT_EQ(error.kind(), TunnelClientError::Kind::Unavailable);
        EXPECT_EQ(error.message(), "VPN 服务不可信，已拒绝连接");
        test::spinUntil([] { return false; }, std::chrono::milliseconds(10));
        EXPECT_EQ(h.service->connectionCount(), 0u);
        c.repair();
    }
    TunnelServiceClient absent({.runFolder = h.temp.path() / "nowhere", .serverUid = ::geteuid()}, h.clock);
    EXPECT_NE(failureOf(absent.loadAll()).message().find("未运行"), std::string::npos);
}

TEST_F(TunnelClientTest, AnUntrustedFolderIsLoggedOncePerChangeNotOnEveryTry) {
    const fs::path run = h.temp.path() / "run";
    TunnelServiceClient wary({.runFolder = run, .serverUid = ::geteuid()}, h.clock);
    const auto problems = [](const test::LogCapture& log) {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const auto& line) { return line.text.contains("VPN 服务的目录不可信"); });
    };
    test::LogCapture log;
    ::chmod(run.c_str(), 0777);
    for (int attempt = 0; attempt < 3; ++attempt) failureOf(wary.loadAll());
    EXPECT_EQ(problems(log), 1);

    // Mended, then spoiled again: the problem is news once more.
    ::chmod(run.c_str(), 0755);
    runTask(wary.loadAll());
    EXPECT_EQ(problems(log), 1);
    ::chmod(run.c_str(), 0777);
    // A fresh client: the first keeps its checked connection.
    TunnelServiceClient later({.runFolder = run, .serverUid = ::geteuid()}, h.clock);
    failureOf(later.loadAll());
    EXPECT_EQ(problems(log), 2);
    ::chmod(run.c_str(), 0755);
}

TEST_F(TunnelClientTest, TheStatusStreamComesBackAfterTheServiceRestarts) {
    int interrupted = 0;
    int restored = 0;
    QObject::connect(&client, &TunnelServiceClient::statusStreamInterrupted, [&] { ++interrupted; });
    QObject::connect(&client, &TunnelServiceClient::statusStreamRestored, [&] { ++restored; });
    runTask(client.subscribe());
    runTask(h.service->shutdown());
    h.service.reset();
    ASSERT_TRUE(test::spinUntil([&] { return interrupted == 1; }));
    h.clock.advance(std::chrono::seconds(2));  // nobody there yet
    test::spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(restored, 0);
    h.start();
    ASSERT_TRUE(test::spinUntil([&] { return h.clock.pendingSleepers() > 0; }));
    h.clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(test::spinUntil([&] { return restored == 1; }));
    const auto saved = runTask(client.save(sample()));
    std::vector<TunnelStatusEvent> reports;
    QObject::connect(&client, &TunnelServiceClient::statusChanged,
                     [&](const TunnelStatusEvent& report) { reports.push_back(report); });
    runTask(client.start(saved.identifier, std::nullopt));
    EXPECT_TRUE(test::spinUntil([&] { return !reports.empty() && reports.back().status.status == Status::Connected; }));
}

// A client that goes away while it waits to subscribe again leaves no wait behind.
TEST_F(TunnelClientTest, AClientDestroyedWhileWaitingToSubscribeAgainEndsTheWait) {
    auto watcher = std::make_unique<TunnelServiceClient>(settings(), h.clock);
    int interrupted = 0;
    QObject::connect(watcher.get(), &TunnelServiceClient::statusStreamInterrupted, [&] { ++interrupted; });
    runTask(watcher->subscribe());
    runTask(client.subscribe());
    runTask(h.service->shutdown());
    h.service.reset();
    ASSERT_TRUE(test::spinUntil([&] { return interrupted == 1 && h.clock.pendingSleepers() == 2; }));
    watcher.reset();
    EXPECT_TRUE(test::spinUntil([&] { return h.clock.pendingSleepers() == 1; })) << "the other client still waits";
}

Bytes payload() {
    SharedTunnelConfig config = samples::validConfig("c-1");
    config.xrayConfigJSON =
        R"({"inbounds":[{"port":0,"protocol":"tun","tag":"tun-in"}],"outbounds":[{"protocol":"freedom","tag":"direct"}]})";
    return TunnelConfigPayload::make(config, samples::at("2024-05-01T10:00:00Z")).encoded();
}

TEST_F(TunnelClientTest, TheConfigurationServiceOverItsSocket) {
    TunnelConfigSocketClient service({.runFolder = h.temp.path() / "run", .serverUid = ::geteuid()}, h.clock);
    EXPECT_EQ(runTask(service.handshake()), "1.2.3 (45)");
    EXPECT_EQ(runTask(service.storeConfiguration(payload())), std::nullopt);
    const auto refusal = runTask(service.storeConfiguration(Bytes{'{', '}'}));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind("连接配置被拒绝：", 0), 0u);
    EXPECT_TRUE(runTask(service.clearConfiguration()));
    test::spinUntil([&] { return h.service->connectionCount() == 0; });
    EXPECT_EQ(h.service->connectionCount(), 0u);  // one connection per call, closed afterwards

    TunnelConfigSocketClient absent({.runFolder = h.temp.path() / "nowhere", .serverUid = ::geteuid()}, h.clock);
    EXPECT_EQ(failureOf(absent.clearConfiguration()).kind(), TunnelClientError::Kind::Unavailable);
}

// The reply resumes its caller from within the socket's read signal, and a
// caller that is done ends the connection right there (as every exchange of
// the configuration client does): its socket must outlive that signal.
TEST_F(TunnelClientTest, ACallerThatEndsTheConnectionOnTheReplyLeavesTheSocketUntilItsSignalReturns) {
    auto connection = runTask(TunnelClientConnection::open(
        {.socket = h.temp.path() / "run" / TunnelProtocol::configurationSocketName, .serverUid = ::geteuid()},
        h.clock));
    QPointer<QLocalSocket> socket = connection->findChild<QLocalSocket*>();
    ASSERT_TRUE(socket);
    bool socketThereWhenEnded = false;
    auto exchange = [&]() -> QCoro::Task<void> {
        const QCborMap hello =
            co_await connection->call(TunnelConfigRequest{TunnelConfigRequest::Handshake{}}, std::chrono::seconds(5));
        EXPECT_FALSE(hello.isEmpty());
        connection.reset();
        socketThereWhenEnded = !socket.isNull();
    };
    runTask(exchange());
    EXPECT_TRUE(socketThereWhenEnded);
    EXPECT_TRUE(test::spinUntil([&] { return socket.isNull(); })) << "the socket is released afterwards";
}

// The program goes away while a call waits: the caller learns it, and may
// end the connection right then.
TEST_F(TunnelClientTest, ACallerThatEndsTheConnectionWhenTheProgramHangsUpIsSafe) {
    const fs::path folder = h.temp.path() / "hangup";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    QLocalServer server;
    ASSERT_TRUE(server.listen(QString::fromStdString((folder / "config.sock").string())));
    // Takes the request and hangs up without a reply.
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        QLocalSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer] {
            peer->readAll();
            peer->disconnectFromServer();
        });
    });

    auto connection =
        runTask(TunnelClientConnection::open({.socket = folder / "config.sock", .serverUid = ::geteuid()}, h.clock));
    int closedAfterwards = 0;
    QObject::connect(connection.get(), &TunnelClientConnection::closed, [&] { ++closedAfterwards; });
    std::optional<TunnelClientError> failure;
    auto exchange = [&]() -> QCoro::Task<void> {
        try {
            co_await connection->call(TunnelConfigRequest{TunnelConfigRequest::Handshake{}}, std::chrono::seconds(5));
        } catch (const TunnelClientError& error) {
            failure = error;
        }
        connection.reset();
    };
    runTask(exchange());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), TunnelClientError::Kind::Unavailable);
    EXPECT_EQ(closedAfterwards, 0) << "nothing is told from a connection already ended";
}

}  // namespace
}  // namespace qiv
