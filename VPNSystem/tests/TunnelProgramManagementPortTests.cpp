#include "VPNSystem/Manager/TunnelProgramManagerStore.h"
#include "VPNSystem/Program/TunnelProgramAdapters.h"
#include "VPNSystem/Program/TunnelProgramManagementPort.h"
#include "QivTunnel/tests/Service/ServiceHarness.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <unistd.h>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Status = TunnelConnectionStatus;
using test::runTask;
using test::ServiceHarness;
using test::spinUntil;

const std::string tunnelProgramManagementPortBundle = "com.veltrasso.qiv.tunnel";
const nlohmann::json meta = {{"com.veltrasso.tunnel-meta", {{"formatVersion", 2}, {"configId", "c-1"}}}};

template <class T>
TunnelManagerError failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const TunnelManagerError& error) {
        return error;
    }
    ADD_FAILURE() << "did not fail with a management error";
    return TunnelManagerError(-1, "");
}

// A real tunnel program service in-process, its scripted tunnel, and the
// application's side over the real socket: client, port and manager store.
class TunnelProgramPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.temp.valid());
        h.start();
    }

    std::shared_ptr<TunnelProgramManagerHandle> saveOwn(nlohmann::json configuration = meta) {
        auto handle = runTask(store.save(std::nullopt, std::move(configuration)));
        return std::dynamic_pointer_cast<TunnelProgramManagerHandle>(handle);
    }

    void settle() {
        spinUntil([] { return false; }, 20ms);
    }

    ServiceHarness h;
    TunnelServiceClient client{{.runFolder = h.temp.path() / "run", .serverUid = ::geteuid()}, h.clock};
    TunnelProgramManagementPort port{client, h.clock};
    TunnelProgramManagerStore store{port, h.clock, tunnelProgramManagementPortBundle, "Qiv 浏览器"};
};

TEST_F(TunnelProgramPortTest, LoadSaveAndRemoveTheOwnConfigurationThroughTheStore) {
    EXPECT_EQ(runTask(store.loadOwn()), nullptr);

    const auto saved = saveOwn();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->configuration().identifier.empty());
    EXPECT_EQ(saved->providerConfiguration(), meta);
    EXPECT_EQ(saved->session()->status(), Status::Disconnected);

    const auto loaded = runTask(port.loadAll());
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].status, (TunnelStatus{Status::Disconnected, std::nullopt}));
    const TunnelVPNConfiguration& record = loaded[0].configuration;
    EXPECT_TRUE(record.enabled);
    EXPECT_EQ(record.localizedDescription, "Qiv 浏览器");
    EXPECT_EQ(record.protocolConfiguration.providerBundleIdentifier, tunnelProgramManagementPortBundle);
    EXPECT_EQ(record.protocolConfiguration.serverAddress, "Qiv 浏览器");
    EXPECT_FALSE(record.protocolConfiguration.disconnectOnSleep);

    // A later save replaces the provider configuration whole and keeps the id.
    const nlohmann::json cleared = {{"com.veltrasso.tunnel-meta", {{"formatVersion", 2}}}};
    const auto again = saveOwn(cleared);
    EXPECT_EQ(again->configuration().identifier, saved->configuration().identifier);
    const auto own = runTask(store.loadOwn());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->providerConfiguration(), cleared);
    EXPECT_EQ(runTask(port.loadAll()).size(), 1u);

    runTask(port.remove(saved->configuration().identifier));
    EXPECT_EQ(runTask(store.loadOwn()), nullptr);
    runTask(port.remove(saved->configuration().identifier));  // already gone: nothing to do, no failure
}

TEST_F(TunnelProgramPortTest, StartsAndStopsByTheirSequences) {
    const auto handle = saveOwn();
    const auto session = handle->session();
    TunnelStartOptions options;
    options[TunnelConfigTransport::configIdKey] = std::string("c-1");

    const std::uint64_t first = runTask(session->start(options));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));
    ASSERT_EQ(h.runner.starts.size(), 1u);
    EXPECT_EQ(h.runner.starts[0].startSequence, first) << "the program's own sequence";
    EXPECT_EQ(h.runner.starts[0].options, options);
    EXPECT_EQ(h.runner.starts[0].configurationId, handle->configuration().identifier);

    const std::uint64_t second = runTask(session->start(options));
    ASSERT_TRUE(spinUntil([&] { return h.runner.starts.size() == 2 && h.runner.status() == Status::Connected; }));
    EXPECT_EQ(h.runner.starts[1].startSequence, second);
    const int stopsBefore = h.runner.stops;

    // The first attempt's stop comes late: it ends nothing newer.
    runTask(port.stop(handle->configuration().identifier, first));
    // A sequence the program never handed out stops nothing either.
    runTask(port.stop(handle->configuration().identifier, 99));
    settle();
    EXPECT_EQ(h.runner.stops, stopsBefore);
    EXPECT_EQ(h.runner.status(), Status::Connected);

    runTask(port.stop(handle->configuration().identifier, second));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Disconnected; }));
    EXPECT_EQ(h.runner.stops, stopsBefore + 1);

    // Without a sequence, whatever runs of this configuration stops.
    runTask(session->start(options));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));
    runTask(port.stop(handle->configuration().identifier, std::nullopt));
    EXPECT_TRUE(spinUntil([&] { return h.runner.status() == Status::Disconnected; }));
}

TEST_F(TunnelProgramPortTest, TheProgramsRefusalsBecomeManagementErrors) {
    const auto handle = saveOwn();
    const std::string id = handle->configuration().identifier;

    TunnelVPNConfiguration disabled = handle->configuration();
    disabled.enabled = false;
    runTask(port.save(disabled));
    EXPECT_EQ(failureOf(port.start(id, {})).code(), TunnelManagerError::ConfigurationDisabled);

    runTask(port.remove(id));
    const TunnelManagerError gone = failureOf(port.start(id, {}));
    EXPECT_EQ(gone.code(), TunnelManagerError::ConfigurationStale);
    EXPECT_EQ(gone.description(), "VPN 配置不存在");
    EXPECT_TRUE(h.runner.starts.empty());

    TunnelVPNConfiguration invalid;
    invalid.protocolConfiguration = {tunnelProgramManagementPortBundle, std::nullopt, nlohmann::json::array({1}),
                                     false};
    EXPECT_EQ(failureOf(port.save(invalid)).code(), TunnelManagerError::ConfigurationInvalid);

    // No program at all: the user is told that the service does not run.
    TunnelServiceClient nowhere({.runFolder = h.temp.path() / "nowhere", .serverUid = ::geteuid()}, h.clock);
    TunnelProgramManagementPort absent(nowhere, h.clock);
    const TunnelManagerError unreachable = failureOf(absent.loadAll());
    EXPECT_EQ(unreachable.code(), TunnelProgramManagementPort::unreachableCode);
    EXPECT_NE(unreachable.description().find("未运行"), std::string::npos) << unreachable.description();
    EXPECT_EQ(mapTunnelManagerError(std::make_exception_ptr(unreachable)),
              DomainError::vpnConfigurationFailed(unreachable.description()));
}

TEST(TunnelProgramManagementPort, MapsEveryClientFailureToOneManagementCode) {
    using Kind = TunnelClientError::Kind;
    struct Case {
        Kind kind;
        const char* code;
        int expected;
    };
    const std::vector<Case> cases = {
        {Kind::Rejected, "invalidRequest", TunnelManagerError::ConfigurationInvalid},
        {Kind::Rejected, "disabled", TunnelManagerError::ConfigurationDisabled},
        {Kind::Rejected, "busy", TunnelManagerError::ConnectionFailed},
        {Kind::Rejected, "notFound", TunnelManagerError::ConfigurationStale},
        {Kind::Rejected, "storeFailed", TunnelManagerError::ConfigurationReadWriteFailed},
        {Kind::Rejected, "internal", TunnelManagerError::ConfigurationUnknown},
        {Kind::Rejected, "somethingNew", TunnelManagerError::ConfigurationUnknown},
        {Kind::Unavailable, "", TunnelProgramManagementPort::unreachableCode},
        {Kind::Refused, "restartRequired", TunnelProgramManagementPort::unreachableCode},
        {Kind::TimedOut, "", TunnelProgramManagementPort::unreachableCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto mapped = TunnelProgramManagementPort::mapClientError(TunnelClientError(c.kind, c.code, "原因"));
        EXPECT_EQ(mapped.code(), c.expected);
        EXPECT_EQ(mapped.description(), "原因");
    }
}

TEST_F(TunnelProgramPortTest, AProviderMessageGoesToTheRunningTunnelAndBack) {
    const auto handle = saveOwn();
    const auto session = handle->session();
    const Bytes question{'p', 'i', 'n', 'g'};
    EXPECT_EQ(runTask(session->sendMessage(question, 5s)), std::nullopt) << "no tunnel, no answer";
    EXPECT_TRUE(h.runner.messages.empty());

    runTask(session->start({}));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));
    h.runner.messageReply = Bytes{'p', 'o', 'n', 'g'};
    EXPECT_EQ(runTask(session->sendMessage(question, 5s)), h.runner.messageReply);
    ASSERT_EQ(h.runner.messages.size(), 1u);
    EXPECT_EQ(h.runner.messages[0], question);

    // A tunnel that does not answer within the session's limit gives nothing;
    // the limit runs on the injected clock.
    h.runner.holdMessages = true;
    std::optional<std::optional<Bytes>> late;
    auto ask = [&]() -> QCoro::Task<void> { late = co_await session->sendMessage(question, 3s); };
    auto asking = ask();
    ASSERT_TRUE(spinUntil([&] { return h.runner.heldMessages() == 1; }));
    EXPECT_FALSE(late);
    h.clock.advance(3s);
    ASSERT_TRUE(spinUntil([&] { return late.has_value(); }));
    EXPECT_EQ(*late, std::nullopt);
    h.runner.releaseMessages();
    settle();
}

TEST_F(TunnelProgramPortTest, TheLastDisconnectErrorComesFromTheProgram) {
    const auto handle = saveOwn();
    const auto session = handle->session();
    EXPECT_EQ(runTask(session->lastDisconnectError()), std::nullopt);

    runTask(session->start({}));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));
    const TunnelSystemError error{"com.veltrasso.qiv.tunnel.error", 7, "健康检查失败，已断开", nullptr};
    h.runner.goDown(error.wrapping({"NEVPNConnectionErrorDomain", 2, "没有网络", nullptr}));
    const auto read = runTask(session->lastDisconnectError());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->domain, error.domain);
    EXPECT_EQ(read->code, 7);
    EXPECT_EQ(read->description, error.description);
    ASSERT_TRUE(read->underlying);
    EXPECT_EQ(read->underlying->code, 2);
}

TEST_F(TunnelProgramPortTest, TheStatusStreamGivesTheCurrentStatusThenEveryChangeInOrderOnTheMainThread) {
    const auto handle = saveOwn();
    const std::string id = handle->configuration().identifier;
    auto stream = port.statusStream(id);
    std::vector<TunnelStatus> events;
    bool offMainThread = false;
    auto consume = [&]() -> QCoro::Task<void> {
        while (auto event = co_await stream.next()) {
            offMainThread = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
            events.push_back(*event);
        }
    };
    auto consuming = consume();
    ASSERT_TRUE(spinUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0], (TunnelStatus{Status::Disconnected, std::nullopt}));

    const std::uint64_t sequence = runTask(port.start(id, {}));
    ASSERT_TRUE(spinUntil([&] { return events.back().status == Status::Connected; }));
    runTask(port.stop(id, sequence));
    ASSERT_TRUE(spinUntil([&] { return events.back().status == Status::Disconnected; }));

    std::vector<Status> seen;
    for (const auto& event : events) seen.push_back(event.status);
    // Each change once, though the program repeats some.
    EXPECT_EQ(seen, (std::vector<Status>{Status::Disconnected, Status::Connecting, Status::Connected,
                                         Status::Disconnecting, Status::Disconnected}));
    EXPECT_FALSE(offMainThread);
    const auto connected =
        std::find_if(events.begin(), events.end(), [](const auto& e) { return e.status == Status::Connected; });
    EXPECT_EQ(connected->connectedDate, h.clock.now());

    // Another configuration's changes never reach this stream.
    const std::size_t before = events.size();
    TunnelVPNConfiguration other;
    other.enabled = true;
    other.protocolConfiguration = {"com.example.other", std::nullopt, nlohmann::json::object(), false};
    const auto saved = runTask(port.save(other));
    runTask(port.start(saved.configuration.identifier, {}));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));
    settle();
    EXPECT_EQ(events.size(), before);

    stream.cancel();
    ASSERT_TRUE(spinUntil([&] { return consuming.isReady(); }));
}

TEST_F(TunnelProgramPortTest, AStreamOpenedWhileTheProgramIsDownStartsWhenItComesBack) {
    runTask(h.service->shutdown());
    h.service.reset();
    auto stream = port.statusStream("id-x");
    std::vector<TunnelStatus> events;
    auto consume = [&]() -> QCoro::Task<void> {
        while (auto event = co_await stream.next()) events.push_back(*event);
    };
    auto consuming = consume();
    ASSERT_TRUE(spinUntil([&] { return h.clock.pendingSleepers() > 0; }));
    EXPECT_TRUE(events.empty()) << "no made-up status while nothing answers";

    h.start();
    h.clock.advance(2s);  // the stream's retry delay
    ASSERT_TRUE(spinUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].status, Status::Invalid) << "no such configuration";
    stream.cancel();
    ASSERT_TRUE(spinUntil([&] { return consuming.isReady(); }));
}

TEST_F(TunnelProgramPortTest, AfterTheProgramRestartsTheStreamReadsTheStatusAfresh) {
    const auto handle = saveOwn();
    const std::string id = handle->configuration().identifier;
    runTask(port.start(id, {}));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));
    auto stream = port.statusStream(id);
    std::vector<Status> seen;
    auto consume = [&]() -> QCoro::Task<void> {
        while (auto event = co_await stream.next()) seen.push_back(event->status);
    };
    auto consuming = consume();
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], Status::Connected);

    // The program dies with its tunnel and says nothing: a tunnel never
    // outlives its program.
    h.service.reset();
    ASSERT_TRUE(spinUntil([&] { return seen.back() == Status::Disconnected; }));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Status::Disconnected), 1);

    // It comes back with the configuration started again behind this
    // stream's back: the fresh read tells.
    h.start();
    runTask(port.start(id, {}));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));
    ASSERT_TRUE(spinUntil([&] { return h.clock.pendingSleepers() > 0; }));
    h.clock.advance(2s);  // the client's resubscription delay
    ASSERT_TRUE(spinUntil([&] { return seen.back() == Status::Connected; }));
    stream.cancel();
    ASSERT_TRUE(spinUntil([&] { return consuming.isReady(); }));
}

TEST(TunnelProgramAdapters, TheApplicationsDefaultsNameTheInstalledProgram) {
    const TunnelProgramAdapters::Settings defaults;
    EXPECT_EQ(defaults.runFolder, "/run/qiv-tunnel");
    EXPECT_EQ(defaults.serverUid, 0u);
    EXPECT_FALSE(defaults.plainRunFolder) << "the installed program offers one configuration socket";
    EXPECT_EQ(defaults.localizedDescription, "Qiv 浏览器");
    EXPECT_EQ(TunnelProgramConfigSettings{}.privilegedRunFolder, defaults.runFolder);
}

TEST(TunnelProgramAdapters, OneSetOfAdaptersReachesTheProgramOverBothSockets) {
    ServiceHarness h;
    ASSERT_TRUE(h.temp.valid());
    h.start();
    TunnelProgramAdapters adapters({.runFolder = h.temp.path() / "run",
                                    .serverUid = ::geteuid(),
                                    .providerBundleIdentifier = tunnelProgramManagementPortBundle},
                                   h.clock);
    EXPECT_EQ(runTask(adapters.ownState().readOwn({})), std::nullopt);
    runTask(adapters.managers().save(std::nullopt, meta));
    const auto state = runTask(adapters.ownState().readOwn({}));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->providerConfiguration, meta);
    EXPECT_EQ(runTask(adapters.port().loadAll()).at(0).configuration.protocolConfiguration.providerBundleIdentifier,
              tunnelProgramManagementPortBundle);

    auto connection = adapters.configConnector()(TunnelConfigConnectionScope::Privileged,
                                                 TunnelPeerRequirement{::geteuid(), "/usr/sbin/qiv-tunnel"});
    EXPECT_EQ(runTask(connection->handshake()), "1.2.3 (45)");
}

}  // namespace
}  // namespace qiv
