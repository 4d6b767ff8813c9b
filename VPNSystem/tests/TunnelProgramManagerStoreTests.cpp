#include "VPNSystem/Manager/TunnelManagerError.h"
#include "VPNSystem/Manager/TunnelProgramManagerStore.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <map>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::ManualClock;
using test::runTask;
using test::spinUntil;
using Status = TunnelConnectionStatus;

const std::string ours = "com.veltrasso.client.tunnel";
const std::string description = "Qiv 浏览器";

// The tunnel program's management as a test scripts it: configurations in a
// list, every call recorded, status streams the test feeds.
class ScriptedManagementPort final : public TunnelManagementPort {
public:
    QCoro::Task<std::vector<LoadedTunnelConfiguration>> loadAll() override {
        calls.push_back("loadAll");
        if (failLoad) throw TunnelManagerError(TunnelManagerError::ConfigurationReadWriteFailed, "读不到配置");
        auto copy = records;
        co_return copy;
    }
    QCoro::Task<LoadedTunnelConfiguration> save(TunnelVPNConfiguration configuration) override {
        calls.push_back("save");
        LoadedTunnelConfiguration kept{configuration, {}};
        if (configuration.identifier.empty()) {
            kept.configuration.identifier = "cfg-" + std::to_string(++lastId);
            records.push_back(kept);
        } else {
            for (auto& record : records) {
                if (record.configuration.identifier != configuration.identifier) continue;
                record.configuration = configuration;
                kept = record;
            }
        }
        saved.push_back(kept.configuration);
        co_return kept;
    }
    QCoro::Task<void> remove(std::string id) override {
        calls.push_back("remove " + id);
        co_return;
    }
    // Numbers its starts as the program does, from 101.
    QCoro::Task<std::uint64_t> start(std::string id, TunnelStartOptions options) override {
        calls.push_back("start " + id + " " + std::to_string(lastSequence + 1));
        started.push_back(options);
        if (refuseStart) throw TunnelManagerError(TunnelManagerError::ConnectionFailed, "拒绝启动");
        co_return ++lastSequence;
    }
    QCoro::Task<void> stop(std::string id, std::optional<std::uint64_t> sequence) override {
        calls.push_back("stop " + id + " " + (sequence ? std::to_string(*sequence) : "any"));
        co_return;
    }
    QCoro::Task<std::optional<Bytes>> sendMessage(std::string id, Bytes message) override {
        calls.push_back("message " + id);
        if (failSend) throw TunnelManagerError(TunnelManagerError::ConnectionFailed, "发送失败");
        OneShot<std::optional<Bytes>> reply(std::nullopt);
        replies.push_back(reply);
        (void)message;
        co_return co_await reply;
    }
    QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError(std::string) override {
        if (failLastError) throw TunnelManagerError(TunnelManagerError::ConnectionFailed, "读不到");
        auto copy = lastError;
        co_return copy;
    }
    AsyncStream<TunnelStatus> statusStream(std::string id) override {
        AsyncStream<TunnelStatus> stream;
        streams[id].push_back(stream);
        return stream;
    }

    // Sends an event to every live stream of the configuration.
    void publish(const std::string& id, TunnelStatus status) {
        for (auto& stream : streams[id]) stream.yield(status);
    }
    std::size_t liveStreams(const std::string& id) {
        std::size_t live = 0;
        for (auto& stream : streams[id]) live += stream.isTerminated() ? 0 : 1;
        return live;
    }

    std::vector<LoadedTunnelConfiguration> records;
    std::vector<TunnelVPNConfiguration> saved;
    std::vector<TunnelStartOptions> started;
    std::vector<std::string> calls;
    std::vector<OneShot<std::optional<Bytes>>> replies;
    std::map<std::string, std::vector<AsyncStream<TunnelStatus>>> streams;
    std::optional<TunnelSystemError> lastError;
    bool failLoad = false;
    bool refuseStart = false;
    bool failSend = false;
    bool failLastError = false;
    int lastId = 0;
    std::uint64_t lastSequence = 100;
};

LoadedTunnelConfiguration saved(std::string id, std::optional<std::string> bundle, json configuration = json::object(),
                                std::optional<std::string> server = std::nullopt) {
    LoadedTunnelConfiguration record;
    record.configuration.identifier = std::move(id);
    if (bundle) {
        record.configuration.protocolConfiguration = {*bundle, std::move(server), std::move(configuration), true};
    }
    record.configuration.localizedDescription = "旧名字";
    record.configuration.enabled = false;
    return record;
}

struct TunnelProgramManagerStoreFixture {
    ManualClock clock;
    ScriptedManagementPort port;
    TunnelProgramManagerStore store{port, clock, ours, description};
};

TEST(TunnelProgramManagerStore, TheFirstConfigurationNamingOurProgramIsOursAndNoOtherIsTouched) {
    const struct {
        const char* name;
        std::vector<LoadedTunnelConfiguration> records;
        std::optional<std::string> expected;
    } cases[] = {
        {"nothing saved", {}, std::nullopt},
        {"another program's only", {saved("a", "com.other.tunnel")}, std::nullopt},
        {"without protocol or identifier", {saved("a", std::nullopt), saved("b", std::nullopt)}, std::nullopt},
        {"identifier must match exactly",
         {saved("a", ours + ".x"), saved("b", "COM.VELTRASSO.CLIENT.TUNNEL")},
         std::nullopt},
        {"first of two of ours", {saved("x", "com.other.tunnel"), saved("a", ours), saved("b", ours)}, "a"},
    };
    for (const auto& c : cases) {
        TunnelProgramManagerStoreFixture f;
        f.port.records = c.records;
        const auto handle = runTask(f.store.loadOwn());
        ASSERT_EQ(handle != nullptr, c.expected.has_value()) << c.name;
        if (handle) {
            EXPECT_EQ(static_cast<TunnelProgramManagerHandle&>(*handle).configuration().identifier, *c.expected)
                << c.name;
        }
        EXPECT_EQ(f.port.records, c.records) << c.name << ": loading changes nothing";
    }
}

TEST(TunnelProgramManagerStore, SavingKeepsTheConfigurationEnabledAndReplacesItsProviderConfigurationWhole) {
    TunnelProgramManagerStoreFixture f;
    f.port.records = {saved("x", "com.other.tunnel"), saved("a", ours, json{{"old", 1}, {"keep", 2}}, "vpn.example"),
                      saved("b", ours)};
    const auto handle = runTask(f.store.save(std::nullopt, json{{"new", 3}}));
    ASSERT_EQ(f.port.saved.size(), 1u);
    const auto& written = f.port.saved[0];
    EXPECT_EQ(written.identifier, "a");
    EXPECT_TRUE(written.enabled);
    EXPECT_EQ(written.localizedDescription, description);
    EXPECT_EQ(written.protocolConfiguration.providerBundleIdentifier, ours);
    EXPECT_EQ(written.protocolConfiguration.serverAddress, "vpn.example") << "no address given: the old one stays";
    EXPECT_FALSE(written.protocolConfiguration.disconnectOnSleep);
    EXPECT_EQ(written.protocolConfiguration.providerConfiguration, (json{{"new", 3}}))
        << "keys not in the new map are gone";
    EXPECT_EQ(handle->providerConfiguration(), (json{{"new", 3}}));
    EXPECT_EQ(f.port.records[2], saved("b", ours)) << "the second one of ours is left alone";

    (void)runTask(f.store.save("203.0.113.7", json::object()));
    EXPECT_EQ(f.port.saved.back().protocolConfiguration.serverAddress, "203.0.113.7");
}

TEST(TunnelProgramManagerStore, ANewConfigurationIsNamedByItsDescription) {
    TunnelProgramManagerStoreFixture f;
    f.port.records = {saved("x", "com.other.tunnel")};
    const auto handle = runTask(f.store.save(std::nullopt, json::object()));
    ASSERT_EQ(f.port.saved.size(), 1u);
    EXPECT_EQ(f.port.saved[0].identifier, "cfg-1");
    EXPECT_EQ(f.port.saved[0].protocolConfiguration.serverAddress, description);
    EXPECT_EQ(f.port.records.size(), 2u);
    ASSERT_NE(runTask(f.store.loadOwn()), nullptr);
}

TEST(TunnelProgramManagerStore, FailuresOfTheManagementReachTheCallerUnchanged) {
    TunnelProgramManagerStoreFixture f;
    f.port.failLoad = true;
    EXPECT_THROW(runTask(f.store.loadOwn()), TunnelManagerError);
    EXPECT_THROW(runTask(f.store.save(std::nullopt, json::object())), TunnelManagerError);
    EXPECT_TRUE(f.port.saved.empty());
}

TEST(TunnelProgramSession, StartGivesTheProgramsSequenceAndStopCarriesTheOneItIsGiven) {
    TunnelProgramManagerStoreFixture f;
    f.port.records = {saved("a", ours)};
    const auto handle = runTask(f.store.loadOwn());
    const auto session = handle->session();
    const TunnelStartOptions options = TunnelConfigTransport::startOptions("cfg-id");
    const auto first = runTask(session->start(options));
    const auto second = runTask(session->start(options));
    EXPECT_NE(first, second);
    session->stop(first);
    session->stop();
    ASSERT_TRUE(spinUntil([&] { return f.port.calls.size() == 5; }));
    EXPECT_EQ(f.port.calls,
              (std::vector<std::string>{"loadAll", "start a 101", "start a 102", "stop a 101", "stop a any"}));
    EXPECT_EQ(f.port.started, (std::vector<TunnelStartOptions>{options, options}));

    f.port.refuseStart = true;
    EXPECT_THROW(runTask(session->start(options)), TunnelManagerError);
}

TEST(TunnelProgramSession, StatusFollowsTheStatusStreamAndUpdatesComeInOrder) {
    TunnelProgramManagerStoreFixture f;
    auto record = saved("a", ours);
    record.status = {Status::Disconnected, std::nullopt};
    f.port.records = {record};
    auto handle = runTask(f.store.loadOwn());
    auto session = handle->session();
    EXPECT_EQ(session->status(), Status::Disconnected);
    auto updates = session->statusUpdates();
    const Date up = f.clock.now();
    f.port.publish("a", {Status::Connecting, std::nullopt});
    f.port.publish("a", {Status::Connected, up});
    EXPECT_EQ(session->status(), Status::Connected);
    EXPECT_EQ(session->connectedDate(), up);
    EXPECT_EQ(*runTask(updates.next()), (TunnelStatus{Status::Connecting, std::nullopt}));
    EXPECT_EQ(*runTask(updates.next()), (TunnelStatus{Status::Connected, up}));
    updates.cancel();
    EXPECT_EQ(f.port.liveStreams("a"), 1u) << "a cancelled subscription ends its stream from the program";
    handle.reset();
    session.reset();
    EXPECT_EQ(f.port.liveStreams("a"), 0u) << "a dropped session stops following its status";
}

TEST(TunnelProgramSession, AMessageGetsTheFirstOfReplyFailureAndTimeLimit) {
    TunnelProgramManagerStoreFixture f;
    f.port.records = {saved("a", ours)};
    const auto session = runTask(f.store.loadOwn())->session();

    std::optional<std::optional<Bytes>> answer;
    auto ask = [&]() -> QCoro::Task<void> { answer = co_await session->sendMessage(Bytes{'?'}, 2s); };
    auto asking = ask();
    ASSERT_EQ(f.port.replies.size(), 1u);
    f.port.replies[0].resolve(Bytes{'!'});
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Bytes{'!'});

    answer.reset();
    auto late = ask();
    f.clock.advance(2s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt) << "no reply within the limit";
    f.port.replies[1].resolve(Bytes{'!'});
    EXPECT_EQ(*answer, std::nullopt) << "the late reply is ignored";

    f.port.failSend = true;
    answer.reset();
    auto failing = ask();
    ASSERT_TRUE(answer) << "a failed send answers at once, without waiting for the limit";
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(f.clock.pendingSleepers(), 0u);
}

TEST(TunnelProgramSession, TheLastDisconnectErrorNeverFails) {
    TunnelProgramManagerStoreFixture f;
    f.port.records = {saved("a", ours)};
    const auto session = runTask(f.store.loadOwn())->session();
    EXPECT_EQ(runTask(session->lastDisconnectError()), std::nullopt);
    const TunnelSystemError error{"com.veltrasso.PacketTunnel", 3, "节点不可达", nullptr};
    f.port.lastError = error;
    EXPECT_EQ(runTask(session->lastDisconnectError()), error);
    f.port.failLastError = true;
    EXPECT_EQ(runTask(session->lastDisconnectError()), std::nullopt);
}

}  // namespace
}  // namespace qiv
