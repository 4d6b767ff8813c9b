#include "QivTunnel/tests/Service/ServiceHarness.h"

#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Store/RootTunnelConfigStore.h"
#include "TunnelSupport/tests/PayloadSamples.h"
#include "QivTunnel/Protocol/TunnelServerMessage.h"
#include "QivTunnel/Protocol/TunnelSocketSecurity.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace qiv {
namespace {

namespace fs = std::filesystem;
namespace Op = TunnelProtocol::Op;
using Status = TunnelConnectionStatus;
using test::ServiceHarness;

qint64 statusNumber(Status status) {
    return static_cast<qint64>(status);
}

class TunnelServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.temp.valid());
        h.start();
    }

    std::int64_t start(test::RawClient& client, const std::string& identifier, QCborMap options = {}) {
        QCborMap fields = ServiceHarness::withIdentifier(identifier);
        if (!options.isEmpty()) fields.insert(QStringLiteral("options"), options);
        const QCborMap result = client.result(Op::start, fields);
        return result.value(QStringLiteral("startSequence")).toInteger();
    }

    QCborMap status(test::RawClient& client, const std::string& identifier) {
        return client.result(Op::status, ServiceHarness::withIdentifier(identifier));
    }

    std::vector<qint64> statuses(const test::RawClient& client) {
        std::vector<qint64> list;
        for (const auto& event : client.events) list.push_back(event.value(QStringLiteral("status")).toInteger());
        return list;
    }

    ServiceHarness h;
};

TEST_F(TunnelServiceTest, ConfigurationsAreSavedLoadedAndRemoved) {
    auto client = h.connect();
    EXPECT_TRUE(client->result(Op::loadAll).value(QStringLiteral("configurations")).toArray().isEmpty());
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    ASSERT_FALSE(identifier.empty());
    const QCborArray all = client->result(Op::loadAll).value(QStringLiteral("configurations")).toArray();
    ASSERT_EQ(all.size(), 1);
    const auto loaded = TunnelVPNConfiguration::fromCbor(all.at(0).toMap());
    EXPECT_EQ(loaded.identifier, identifier);
    EXPECT_EQ(loaded.localizedDescription, "Qiv 浏览器");
    EXPECT_EQ((*loaded.protocolConfiguration.providerConfiguration)["com.veltrasso.tunnel-meta"]["configId"], "c-1");
    EXPECT_EQ(statusNumber(Status::Disconnected),
              status(*client, identifier).value(QStringLiteral("status")).toInteger());

    EXPECT_TRUE(client->result(Op::remove, ServiceHarness::withIdentifier(identifier))
                    .value(QStringLiteral("removed"))
                    .toBool());
    EXPECT_FALSE(client->result(Op::remove, ServiceHarness::withIdentifier(identifier))
                     .value(QStringLiteral("removed"))
                     .toBool());
    EXPECT_TRUE(client->result(Op::loadAll).value(QStringLiteral("configurations")).toArray().isEmpty());
    EXPECT_EQ(statusNumber(Status::Invalid), status(*client, identifier).value(QStringLiteral("status")).toInteger());
}

TEST_F(TunnelServiceTest, AStartReachesTheRunnerWithItsOptionsAndTheStatusFollows) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    client->result(Op::subscribe);
    QCborMap options;
    options.insert(QString::fromLatin1(TunnelConfigTransport::payloadKey), QByteArray("{\"p\":1}"));
    options.insert(QString::fromLatin1(TunnelConfigTransport::configIdKey), QStringLiteral("c-1"));
    const std::int64_t sequence = start(*client, identifier, options);
    ASSERT_GT(sequence, 0);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));

    ASSERT_EQ(h.runner.starts.size(), 1u);
    const TunnelStartRequest& request = h.runner.starts[0];
    EXPECT_EQ(request.owner, ::getuid());
    EXPECT_EQ(request.configurationId, identifier);
    EXPECT_EQ(request.startSequence, static_cast<std::uint64_t>(sequence));
    ASSERT_TRUE(request.options);
    // Bytes stay bytes and text stays text.
    EXPECT_EQ(std::get<Bytes>(request.options->at(TunnelConfigTransport::payloadKey)),
              (Bytes{'{', '"', 'p', '"', ':', '1', '}'}));
    EXPECT_EQ(std::get<std::string>(request.options->at(TunnelConfigTransport::configIdKey)), "c-1");
    EXPECT_EQ((*request.providerConfiguration)["com.veltrasso.tunnel-meta"]["configId"], "c-1");

    const QCborMap now = status(*client, identifier);
    EXPECT_EQ(now.value(QStringLiteral("status")).toInteger(), statusNumber(Status::Connected));
    EXPECT_EQ(now.value(QStringLiteral("connectedDate")).toInteger(), unixMilliseconds(h.clock.now()));
    ASSERT_TRUE(test::spinUntil([&] {
        client->pump();
        return !client->events.empty() && statuses(*client).back() == statusNumber(Status::Connected);
    }));
    EXPECT_EQ(statuses(*client).front(), statusNumber(Status::Connecting));
    EXPECT_EQ(client->events.back().value(QStringLiteral("identifier")).toString().toStdString(), identifier);
}

TEST_F(TunnelServiceTest, AStopNamingAnOlderStartLeavesTheNewerTunnelUp) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    const std::int64_t first = start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    const std::int64_t second = start(*client, identifier);
    EXPECT_GT(second, first);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.starts.size() == 2 && h.runner.status() == Status::Connected; }));
    EXPECT_EQ(h.runner.events,
              (std::vector<std::string>{"start " + std::to_string(first), "stop", "start " + std::to_string(second)}));

    EXPECT_FALSE(client->result(Op::stop, QCborMap{{QStringLiteral("startSequence"), qint64{first}}})
                     .value(QStringLiteral("stopped"))
                     .toBool());
    test::spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(h.runner.stops, 1);
    EXPECT_EQ(h.runner.status(), Status::Connected);

    EXPECT_TRUE(client->result(Op::stop, QCborMap{{QStringLiteral("startSequence"), qint64{second}}})
                    .value(QStringLiteral("stopped"))
                    .toBool());
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Disconnected; }));
    EXPECT_EQ(h.runner.stops, 2);
}

// The first start is still connecting when a second one supersedes it: the
// first is cut short rather than waited out, and the second runs at once.
TEST_F(TunnelServiceTest, ASupersededStartInProgressIsCutShortAndTheNewerOneRuns) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    h.runner.holdStarts = true;
    const std::int64_t first = start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.heldStarts() == 1; }));
    h.runner.holdStarts = false;
    const std::int64_t second = start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    EXPECT_EQ(h.runner.events, (std::vector<std::string>{"start " + std::to_string(first), "shutdown",
                                                         "start " + std::to_string(second)}));
    EXPECT_EQ(h.runner.currentStart()->startSequence, static_cast<std::uint64_t>(second));
}

// A stop while the start is still connecting (its probe can take many
// seconds) ends it at once, and the next start runs without waiting for it.
TEST_F(TunnelServiceTest, AStopCutsAStartInProgressShortAndTheNextStartGoesAhead) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    h.runner.holdStarts = true;
    const std::int64_t first = start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.heldStarts() == 1; }));
    EXPECT_TRUE(client->result(Op::stop, QCborMap{{QStringLiteral("startSequence"), qint64{first}}})
                    .value(QStringLiteral("stopped"))
                    .toBool());
    EXPECT_EQ(h.runner.heldStarts(), 0u);
    h.runner.holdStarts = false;
    const std::int64_t second = start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    EXPECT_EQ(h.runner.events, (std::vector<std::string>{"start " + std::to_string(first), "shutdown", "stop",
                                                         "start " + std::to_string(second)}));
    EXPECT_EQ(h.runner.currentStart()->startSequence, static_cast<std::uint64_t>(second));
}

TEST_F(TunnelServiceTest, StartsOfMissingOrDisabledConfigurationsAreRefused) {
    auto client = h.connect();
    const std::string disabled = ServiceHarness::saveConfiguration(*client, false);
    EXPECT_EQ(client->errorCode(Op::start, ServiceHarness::withIdentifier("nope")), QStringLiteral("notFound"));
    EXPECT_EQ(client->errorCode(Op::start, ServiceHarness::withIdentifier(disabled)), QStringLiteral("disabled"));
    EXPECT_TRUE(h.runner.starts.empty());
}

// A save the store refuses keeps its reason apart from a failed disk: a
// configuration that is gone is notFound, one it cannot take invalidRequest.
TEST_F(TunnelServiceTest, RefusedSavesTellWhy) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    const auto saveAs = [&](const std::string& id) {
        TunnelVPNConfiguration configuration;
        configuration.identifier = id;
        configuration.localizedDescription = "Qiv 浏览器";
        configuration.protocolConfiguration.providerBundleIdentifier = "com.veltrasso.qiv.tunnel";
        return client->errorCode(Op::save, QCborMap{{QStringLiteral("configuration"), configuration.toCbor()}});
    };
    EXPECT_TRUE(client->result(Op::remove, ServiceHarness::withIdentifier(identifier))
                    .value(QStringLiteral("removed"))
                    .toBool());
    EXPECT_EQ(saveAs(identifier), QStringLiteral("notFound"));
    for (std::size_t i = 0; i < TunnelConfigurationStore::maxConfigurations; ++i) {
        ServiceHarness::saveConfiguration(*client);
    }
    EXPECT_EQ(saveAs(""), QStringLiteral("invalidRequest"));
}

TEST_F(TunnelServiceTest, OneTunnelOnTheHostAndEachUserSeesOnlyTheirOwn) {
    h.actAs = 1000;
    auto owner = h.connect();
    const std::string mine = ServiceHarness::saveConfiguration(*owner);
    const std::int64_t sequence = start(*owner, mine);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    h.runner.messageReply = Bytes{'o', 'k'};

    h.actAs = 1001;
    auto other = h.connect();
    other->result(Op::subscribe);
    EXPECT_TRUE(other->result(Op::loadAll).value(QStringLiteral("configurations")).toArray().isEmpty());
    const std::string theirs = ServiceHarness::saveConfiguration(*other);

    auto refused = other->call(Op::start, ServiceHarness::withIdentifier(theirs));
    ASSERT_TRUE(refused);
    const QCborMap error = refused->value(QStringLiteral("error")).toMap();
    EXPECT_EQ(error.value(QStringLiteral("code")).toString(), QStringLiteral("busy"));
    EXPECT_TRUE(error.value(QStringLiteral("message")).toString().contains(QStringLiteral("另一位用户")));

    // Nothing of the owner's tunnel is reachable from the other user.
    EXPECT_FALSE(other->result(Op::stop, QCborMap{{QStringLiteral("startSequence"), qint64{sequence}}})
                     .value(QStringLiteral("stopped"))
                     .toBool());
    EXPECT_FALSE(other->result(Op::stop).value(QStringLiteral("stopped")).toBool());
    EXPECT_FALSE(
        other->result(Op::remove, ServiceHarness::withIdentifier(mine)).value(QStringLiteral("removed")).toBool());
    EXPECT_EQ(status(*other, mine).value(QStringLiteral("status")).toInteger(), statusNumber(Status::Invalid));
    EXPECT_FALSE(
        other->result(Op::message, ServiceHarness::withIdentifier(mine, {{QStringLiteral("data"), QByteArray("x")}}))
            .contains(QStringLiteral("reply")));
    EXPECT_TRUE(h.runner.messages.empty());
    EXPECT_EQ(h.runner.stops, 0);
    EXPECT_EQ(h.runner.status(), Status::Connected);
    other->pump();
    EXPECT_TRUE(other->events.empty());

    // Once the owner's tunnel is down, the host is free for the other user.
    EXPECT_TRUE(owner->result(Op::stop).value(QStringLiteral("stopped")).toBool());
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Disconnected; }));
    EXPECT_GT(start(*other, theirs), sequence);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    EXPECT_EQ(h.runner.currentStart()->owner, 1001u);
}

TEST_F(TunnelServiceTest, ProviderMessagesReachOnlyTheRunningTunnel) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    const QCborMap message =
        ServiceHarness::withIdentifier(identifier, {{QStringLiteral("data"), QByteArray("{\"probe\":{}}")}});
    h.runner.messageReply = Bytes{'r'};
    EXPECT_FALSE(client->result(Op::message, message).contains(QStringLiteral("reply")));
    EXPECT_TRUE(h.runner.messages.empty());

    start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    const QCborMap reply = client->result(Op::message, message);
    EXPECT_EQ(reply.value(QStringLiteral("reply")).toByteArray(), QByteArray("r"));
    ASSERT_EQ(h.runner.messages.size(), 1u);
    EXPECT_EQ(h.runner.messages[0], (Bytes{'{', '"', 'p', 'r', 'o', 'b', 'e', '"', ':', '{', '}', '}'}));

    h.runner.messageReply.reset();
    EXPECT_FALSE(client->result(Op::message, message).contains(QStringLiteral("reply")));
}

TEST_F(TunnelServiceTest, TheLastDisconnectErrorIsKeptPerConfiguration) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    EXPECT_FALSE(client->result(Op::lastDisconnectError, ServiceHarness::withIdentifier(identifier))
                     .contains(QStringLiteral("error")));
    start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    const TunnelSystemError error =
        TunnelSystemError{"com.veltrasso.PacketTunnel", 7, "健康检查失败", nullptr}.wrapping(
            TunnelSystemError{"NSPOSIXErrorDomain", 60, "timed out", nullptr});
    h.runner.goDown(error);
    const QCborMap result = client->result(Op::lastDisconnectError, ServiceHarness::withIdentifier(identifier));
    ASSERT_TRUE(result.contains(QStringLiteral("error")));
    EXPECT_EQ(TunnelProtocol::decodeError(result.value(QStringLiteral("error")).toMap()), error);

    // Another user's tunnel afterwards does not take this user's reason away.
    h.actAs = 1001;
    auto other = h.connect();
    const std::string theirs = ServiceHarness::saveConfiguration(*other);
    start(*other, theirs);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.currentStart()->owner == 1001u; }));
    EXPECT_EQ(
        TunnelProtocol::decodeError(client->result(Op::lastDisconnectError, ServiceHarness::withIdentifier(identifier))
                                        .value(QStringLiteral("error"))
                                        .toMap()),
        error);
    EXPECT_FALSE(other->result(Op::lastDisconnectError, ServiceHarness::withIdentifier(identifier))
                     .contains(QStringLiteral("error")));
}

// Every status names the start it belongs to, from its acceptance on, and a
// start's end carries its reason on the stream: the application tells its own
// start's end from a status left from before it, and needs not ask why.
TEST_F(TunnelServiceTest, AStartsStatusesNameItAndItsEndCarriesTheReason) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    client->result(Op::subscribe);
    const std::int64_t sequence = start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    const TunnelSystemError error{"com.veltrasso.PacketTunnel", 11, "节点无法访问", nullptr};
    h.runner.goDown(error);
    ASSERT_TRUE(test::spinUntil([&] {
        client->pump();
        return !client->events.empty() && statuses(*client).back() == statusNumber(Status::Disconnected);
    }));

    for (const auto& event : client->events) {
        EXPECT_EQ(event.value(QStringLiteral("startSequence")).toInteger(), sequence);
        const bool down = event.value(QStringLiteral("status")).toInteger() == statusNumber(Status::Disconnected);
        EXPECT_EQ(event.contains(QStringLiteral("error")), down) << "only the end carries a reason";
    }
    EXPECT_EQ(TunnelProtocol::decodeError(client->events.back().value(QStringLiteral("error")).toMap()), error);
    const QCborMap now = status(*client, identifier);
    EXPECT_EQ(now.value(QStringLiteral("startSequence")).toInteger(), sequence);
    EXPECT_EQ(TunnelProtocol::decodeError(now.value(QStringLiteral("error")).toMap()), error);
}

// A notice of the running tunnel goes to its owner's subscribed connections
// with the configuration it is about, and to nobody else.
TEST_F(TunnelServiceTest, ATunnelsNoticeReachesOnlyItsOwner) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    client->result(Op::subscribe);
    h.actAs = 1001;
    auto stranger = h.connect();
    stranger->result(Op::subscribe);
    h.actAs.reset();
    start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));

    Q_EMIT h.runner.healthNotice("com.veltrasso.tunnel.health.invalid", TunnelHealthNotice{"标题", "正文"});
    const auto notices = [](test::RawClient& raw) {
        std::vector<QCborMap> found;
        for (const auto& event : raw.events) {
            if (event.value(QStringLiteral("event")).toString() == QStringLiteral("notice")) found.push_back(event);
        }
        return found;
    };
    ASSERT_TRUE(test::spinUntil([&] {
        client->pump();
        return !notices(*client).empty();
    }));
    const auto received = TunnelServerMessage::fromCbor(notices(*client).front());
    ASSERT_TRUE(received);
    EXPECT_EQ(std::get<TunnelNoticeEvent>(received->value),
              (TunnelNoticeEvent{identifier, "com.veltrasso.tunnel.health.invalid", "标题", "正文"}));
    test::spinUntil(
        [&] {
            stranger->pump();
            return false;
        },
        std::chrono::milliseconds(100));
    EXPECT_TRUE(notices(*stranger).empty());
}

TEST_F(TunnelServiceTest, BadRequestsGetErrorsAndBadFramesCloseOnlyTheirConnection) {
    auto good = h.connect();
    EXPECT_EQ(good->errorCode("fly"), QStringLiteral("invalidRequest"));
    EXPECT_EQ(good->errorCode(Op::status, QCborMap{{QStringLiteral("identifier"), QByteArray("bytes")}}),
              QStringLiteral("invalidRequest"));
    EXPECT_EQ(
        good->errorCode(Op::start, ServiceHarness::withIdentifier(
                                       "x", {{QStringLiteral("options"), QCborMap{{QStringLiteral("k"), true}}}})),
        QStringLiteral("invalidRequest"));
    EXPECT_EQ(good->errorCode(Op::save, QCborMap{{QStringLiteral("configuration"), 5}}),
              QStringLiteral("invalidRequest"));

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"garbage", QByteArray("\x00\x00\x00\x03\xff\xff\xff", 7)},
        {"oversized", QByteArray("\x7f\x00\x00\x00", 4)},
        {"no id", TunnelFrame::encode(QCborMap{{QStringLiteral("op"), QStringLiteral("loadAll")}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bad = h.connect();
        bad->sendRaw(c.bytes);
        EXPECT_TRUE(bad->waitClosed());
    }
    auto slow = h.connect();
    slow->sendRaw(QByteArray("\x00\x00", 2));
    ASSERT_TRUE(test::spinUntil([&] { return h.clock.pendingSleepers() > 0; }));
    h.clock.advance(TunnelFrame::defaultFrameTime);
    EXPECT_TRUE(slow->waitClosed());

    EXPECT_TRUE(good->result(Op::loadAll).contains(QStringLiteral("configurations")));
}

// Every request hears back, however large: an unknown operation as long as a
// frame allows is named only in part, and a reply that would not fit in a
// frame becomes a short failure.
TEST_F(TunnelServiceTest, EveryRequestGetsAReplyThatFitsInAFrame) {
    auto client = h.connect();
    for (const std::size_t length : {std::size_t{65}, std::size_t{4096}, TunnelFrame::defaultMaxBytes - 64}) {
        SCOPED_TRACE(length);
        std::string op(length, 'x');
        op.replace(TunnelProtocol::shownOperationBytes - 1, 3, "名");  // a character across the cut
        const auto reply = client->call(op.c_str());
        ASSERT_TRUE(reply);
        const QCborMap error = reply->value(QStringLiteral("error")).toMap();
        EXPECT_EQ(error.value(QStringLiteral("code")).toString(), QStringLiteral("invalidRequest"));
        const QByteArray message = error.value(QStringLiteral("message")).toString().toUtf8();
        EXPECT_LE(static_cast<std::size_t>(message.size()), std::size_t{128});
        EXPECT_TRUE(message.startsWith(QByteArray(TunnelProtocol::Text::unknownRequest) +
                                       QByteArray(op.data(), TunnelProtocol::shownOperationBytes - 1)))
            << message.toStdString();
    }

    h.service.reset();
    h.start({.limits = {.maxFrameBytes = 8 * 1024}});
    auto small = h.connect();
    for (int i = 0; i < 4; ++i) {
        TunnelVPNConfiguration configuration;
        configuration.localizedDescription = "Qiv 浏览器";
        configuration.protocolConfiguration.providerBundleIdentifier = "com.veltrasso.qiv.tunnel";
        configuration.protocolConfiguration.providerConfiguration = nlohmann::json{{"pad", std::string(3000, 'a')}};
        small->result(TunnelProtocol::Op::save, QCborMap{{QStringLiteral("configuration"), configuration.toCbor()}});
    }
    EXPECT_EQ(small->errorCode(TunnelProtocol::Op::loadAll), QStringLiteral("internal"));
    EXPECT_FALSE(small->closed);
}

TEST_F(TunnelServiceTest, ProgramsOtherThanTheApplicationAreRefusedWithATextForTheUser) {
    const fs::path copy = h.temp.path() / "copy-of-client";
    fs::copy_file(test::selfPath(), copy);
    h.service.reset();
    h.start({.clientExecutable = copy});
    for (bool management : {true, false}) {
        auto client = h.connect(management, false);
        ASSERT_TRUE(client->refused);
        EXPECT_EQ(client->refused->value(QStringLiteral("code")).toString(), QStringLiteral("wrongProgram"));
        EXPECT_EQ(client->refused->value(QStringLiteral("message")).toString(),
                  QStringLiteral("只有 Qiv 浏览器可以使用隧道服务"));
    }
    // The refused connection stays only for one frame time, and hears nothing else.
    auto lingering = h.connect(true, false);
    lingering->sendRaw(
        TunnelFrame::encode(QCborMap{{QStringLiteral("id"), 1}, {QStringLiteral("op"), QStringLiteral("loadAll")}}));
    h.clock.advance(TunnelFrame::defaultFrameTime);
    EXPECT_TRUE(lingering->waitClosed());
    EXPECT_TRUE(lingering->replies.empty());

    h.service.reset();
    h.start();
    h.deletedExecutable = true;
    auto replaced = h.connect(true, false);
    ASSERT_TRUE(replaced->refused);
    EXPECT_EQ(replaced->refused->value(QStringLiteral("code")).toString(), QStringLiteral("restartRequired"));
    EXPECT_TRUE(replaced->refused->value(QStringLiteral("message")).toString().contains(QStringLiteral("重新打开")));
}

Bytes tunnelServicePayload(const std::string& configId) {
    SharedTunnelConfig config = samples::validConfig(configId);
    config.xrayConfigJSON =
        R"({"inbounds":[{"port":0,"protocol":"tun","tag":"tun-in"}],"outbounds":[{"protocol":"freedom","tag":"direct"}]})";
    return TunnelConfigPayload::make(config, samples::at("2024-05-01T10:00:00Z")).encoded();
}

TEST_F(TunnelServiceTest, TheConfigurationSocketStoresIntoTheCallersOwnRootStore) {
    h.actAs = 1000;
    auto client = h.connect(false);
    EXPECT_EQ(client->errorCode(Op::store, QCborMap{{QStringLiteral("payload"), QByteArray("x")}}),
              QStringLiteral("invalidRequest"));
    EXPECT_TRUE(client->waitClosed());  // the handshake comes first

    client = h.connect(false);
    EXPECT_EQ(client->result(Op::handshake).value(QStringLiteral("version")).toString(), QStringLiteral("1.2.3 (45)"));
    const Bytes bytes = tunnelServicePayload("c-1000");
    const QCborMap stored =
        client->result(Op::store, QCborMap{{QStringLiteral("payload"), TunnelWire::fromBytes(bytes)}});
    EXPECT_FALSE(stored.contains(QStringLiteral("refusal")));
    const TunnelStateLayout layout(h.temp.path() / "state");
    RootTunnelConfigStore mine(layout.rootStoreFolder(1000), ::geteuid(), [] { return std::string("t"); });
    EXPECT_EQ(mine.load(), bytes);

    const QCborMap refused =
        client->result(Op::store, QCborMap{{QStringLiteral("payload"), QByteArray("{\"not\":\"a payload\"}")}});
    EXPECT_TRUE(refused.value(QStringLiteral("refusal")).toString().startsWith(QStringLiteral("连接配置被拒绝：")));
    EXPECT_EQ(client->errorCode(Op::store, QCborMap{{QStringLiteral("payload"), QStringLiteral("text, not bytes")}}),
              QStringLiteral("invalidRequest"));
    EXPECT_EQ(mine.load(), bytes);

    // Another user's clear empties only their own store.
    h.actAs = 1001;
    auto other = h.connect(false);
    other->result(Op::handshake);
    EXPECT_TRUE(other->result(Op::clear).value(QStringLiteral("cleared")).toBool());
    EXPECT_EQ(mine.load(), bytes);
    EXPECT_TRUE(client->result(Op::clear).value(QStringLiteral("cleared")).toBool());
    EXPECT_FALSE(mine.load());
}

TEST_F(TunnelServiceTest, ShutdownEndsTheTunnelAndRemovesTheSockets) {
    auto client = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*client);
    start(*client, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    test::runTask(h.service->shutdown());
    EXPECT_EQ(h.runner.status(), Status::Disconnected);
    EXPECT_FALSE(fs::exists(fs::symlink_status(h.service->managementSocket())));
    EXPECT_FALSE(fs::exists(fs::symlink_status(h.service->configurationSocket())));
    EXPECT_TRUE(client->waitClosed());
}

TEST_F(TunnelServiceTest, EachUserHoldsABoundedNumberOfConnections) {
    h.service.reset();
    h.start({.maxConnectionsPerUser = 2});
    h.actAs = 1000;
    auto first = h.connect();
    auto second = h.connect();
    auto third = h.connect(true, false);
    ASSERT_TRUE(third->refused);
    EXPECT_EQ(third->refused->value(QStringLiteral("message")).toString(), QStringLiteral("连接过多，请稍后再试"));
    h.actAs = 1001;
    auto other = h.connect();
    EXPECT_TRUE(other->result(Op::loadAll).contains(QStringLiteral("configurations")));
    // A closed connection makes room again.
    first->socket.disconnectFromServer();
    ASSERT_TRUE(test::spinUntil([&] { return h.service->connectionCount() == 2; }));
    h.actAs = 1000;
    auto again = h.connect();
    EXPECT_TRUE(again->result(Op::loadAll).contains(QStringLiteral("configurations")));
}

TEST(TunnelServiceStartTest, AnInsecureRunFolderIsRefused) {
    ServiceHarness h;
    fs::create_directory(h.temp.path() / "run");
    ::chmod((h.temp.path() / "run").c_str(), 0777);
    EXPECT_THROW(h.start(), std::runtime_error);
}

// A child process that becomes another user and speaks the protocol with
// plain blocking calls; what it got back goes to the parent through a pipe.
QByteArray asAnotherUser(const fs::path& socket, const std::vector<QCborMap>& requests) {
    const passwd* entry = ::getpwnam("nobody");
    const uid_t other = entry ? entry->pw_uid : 65534;
    QByteArray outgoing;
    for (const auto& request : requests) outgoing += TunnelFrame::encode(request);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (::setgid(other) != 0 || ::setuid(other) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(3);
        if (::write(fd, outgoing.constData(), static_cast<size_t>(outgoing.size())) != outgoing.size()) ::_exit(4);
        // Reads until every request has its reply frame (the service reads a
        // half-closed socket as gone, so the child does not shut down writing).
        static char buffer[1 << 16];
        std::size_t have = 0;
        std::size_t frames = 0;
        std::size_t at = 0;
        while (frames < requests.size()) {
            const ssize_t n = ::read(fd, buffer + have, sizeof(buffer) - have);
            if (n <= 0) ::_exit(5);
            have += static_cast<std::size_t>(n);
            while (have - at >= 4) {
                const auto* b = reinterpret_cast<const unsigned char*>(buffer + at);
                const std::size_t length = (std::size_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
                if (have - at < 4 + length) break;
                at += 4 + length;
                ++frames;
            }
        }
        if (::write(pipeEnds[1], buffer, have) != static_cast<ssize_t>(have)) ::_exit(6);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray received;
    // The child's replies need the service's event loop: read without blocking it.
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    bool done = false;
    test::spinUntil([&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0) received.append(buffer, n);
        if (n == 0) done = true;
        return done;
    });
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return received;
}

TEST_F(TunnelServiceTest, AProcessOfAnotherUserSeesNothingOfTheOwnersAndCannotStopIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to change user";
    auto owner = h.connect();
    const std::string identifier = ServiceHarness::saveConfiguration(*owner);
    const std::int64_t sequence = start(*owner, identifier);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));

    const QByteArray replies =
        asAnotherUser(h.service->managementSocket(),
                      {QCborMap{{QStringLiteral("id"), 1}, {QStringLiteral("op"), QStringLiteral("loadAll")}},
                       QCborMap{{QStringLiteral("id"), 2},
                                {QStringLiteral("op"), QStringLiteral("stop")},
                                {QStringLiteral("startSequence"), qint64{sequence}}},
                       QCborMap{{QStringLiteral("id"), 3},
                                {QStringLiteral("op"), QStringLiteral("remove")},
                                {QStringLiteral("identifier"), QString::fromStdString(identifier)}}});
    TunnelFrameReader reader;
    reader.append(replies);
    std::vector<QCborMap> got;
    while (auto message = reader.next()) got.push_back(message->value(QStringLiteral("result")).toMap());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].value(QStringLiteral("configurations")).toArray().isEmpty());
    EXPECT_FALSE(got[1].value(QStringLiteral("stopped")).toBool());
    EXPECT_FALSE(got[2].value(QStringLiteral("removed")).toBool());
    EXPECT_EQ(h.runner.stops, 0);
    EXPECT_EQ(h.runner.status(), Status::Connected);
    EXPECT_EQ(owner->result(Op::loadAll).value(QStringLiteral("configurations")).toArray().size(), 1);
}

TEST_F(TunnelServiceTest, AConfigurationRemovedWithItsTunnelIsGoneOnceTheTunnelIsDown) {
    auto client = h.connect();
    client->result(Op::subscribe);
    const auto remove = [&](const std::string& identifier) {
        EXPECT_TRUE(client->result(Op::remove, ServiceHarness::withIdentifier(identifier))
                        .value(QStringLiteral("removed"))
                        .toBool());
    };
    const auto lastError = [&](const std::string& identifier) {
        return client->result(Op::lastDisconnectError, ServiceHarness::withIdentifier(identifier));
    };

    // Removed while up: the tunnel stops, and the configuration is gone, not disconnected.
    const std::string running = ServiceHarness::saveConfiguration(*client);
    start(*client, running);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    remove(running);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Disconnected; }));
    EXPECT_EQ(status(*client, running).value(QStringLiteral("status")).toInteger(), statusNumber(Status::Invalid));
    EXPECT_TRUE(test::spinUntil([&] {
        client->pump();
        return !client->events.empty() && statuses(*client).back() == statusNumber(Status::Invalid);
    }));

    // Removed after its tunnel ended with a reason: the reason goes with it.
    const std::string failed = ServiceHarness::saveConfiguration(*client);
    start(*client, failed);
    ASSERT_TRUE(test::spinUntil([&] { return h.runner.status() == Status::Connected; }));
    h.runner.goDown(TunnelSystemError{"com.veltrasso.PacketTunnel", 11, "节点无法访问", nullptr});
    ASSERT_TRUE(lastError(failed).contains(QStringLiteral("error")));
    remove(failed);
    EXPECT_FALSE(lastError(failed).contains(QStringLiteral("error")));
    EXPECT_EQ(status(*client, failed).value(QStringLiteral("status")).toInteger(), statusNumber(Status::Invalid));
}

}  // namespace
}  // namespace qiv
