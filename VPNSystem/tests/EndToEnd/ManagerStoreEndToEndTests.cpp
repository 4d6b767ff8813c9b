#include "CoreKit/Digest.h"
#include "DomainKit/DomainError.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"
#include "TunnelSupport/Store/RootTunnelConfigStore.h"
#include "VPNSystem/HandOff/TunnelConfigHandoff.h"
#include "VPNSystem/HandOff/TunnelConfigServiceClient.h"
#include "VPNSystem/Manager/TunnelManagerError.h"
#include "VPNSystem/Program/TunnelProgramAdapters.h"
#include "QivTunnel/Service/TunnelStateLayout.h"
#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/Netns/StandinTunnelConfig.h"
#include "TestSupport/Netns/TunnelProgramRun.h"
#include "TestSupport/RunTask.h"
#include "VPNKit/Runtime/TunnelDisconnectReasonReader.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNKit/Runtime/TunnelProviderError.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Status = TunnelConnectionStatus;

const std::string bundle = "com.veltrasso.qiv.tunnel";
// A resolver the tunnel hands out, unlike the one the namespace starts with.
constexpr const char* managerStoreTunnelDNS = "192.0.2.53";
// What the program's client says while nothing listens on its socket.
constexpr const char* notRunningText = "VPN 服务未运行，请确认 qiv-tunnel 服务已启动";

// A payload the program runs with the stand-in core in `mode`.
TunnelConfigPayload payloadFor(const std::string& mode, const std::string& configId, int probeTimeoutMs) {
    const Date now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    SharedTunnelConfig config =
        standinTunnelConfig(standinConfiguration(mode), now, probeTimeoutMs, managerStoreTunnelDNS);
    config.configId = configId;
    return TunnelConfigPayload::make(config, std::chrono::time_point_cast<std::chrono::seconds>(now));
}

nlohmann::json metaFor(const std::string& configId, const std::string& sha) {
    return TunnelConfigTransport::providerConfiguration(TunnelProviderMeta(2, configId, sha));
}

std::optional<Bytes> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The payload the program keeps for this user, root being the test's user.
std::optional<Bytes> programsStoredPayload() {
    return fileBytes(TunnelStateLayout(TunnelProgramRun::stateFolder()).rootStoreFolder(0) /
                     std::string(RootTunnelConfigStore::fileName));
}

template <class T>
TunnelManagerError managementFailureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task), 30s);
    } catch (const TunnelManagerError& error) {
        return error;
    }
    ADD_FAILURE() << "did not fail with a management error";
    return TunnelManagerError(-1, "");
}

// The application's own objects over the program the test runs, as the
// composition builds them; the program runs as root like the installed one.
struct Application {
    explicit Application(std::optional<fs::path> plainRunFolder = std::nullopt)
        : adapters({.runFolder = TunnelProgramRun::runFolder(),
                    .plainRunFolder = std::move(plainRunFolder),
                    .serverUid = 0,
                    .providerBundleIdentifier = bundle},
                   sleeper),
          delivery(std::make_shared<TunnelConfigServiceClient>(
              adapters.configConnector(),
              TunnelPeerRequirement{0, (TunnelProgramRun::selfPath().parent_path() / "qiv-tunnel").string()}, sleeper)),
          handoff(delivery) {}

    TunnelManagerStoring& managers() { return adapters.managers(); }

    // A connect's staging: hand the payload over, then vouch for it in the saved configuration.
    std::shared_ptr<TunnelManagerHandle> stage(const TunnelConfigHandoff& by, const TunnelConfigPayload& payload,
                                               TunnelConfigHandoff::Prepared* prepared) {
        *prepared = runTask(by.prepare(payload), 30s);
        return runTask(managers().save(std::nullopt, metaFor(payload.config.configId, prepared->payloadSHA256)), 30s);
    }

    TimerSleeper sleeper;
    TunnelProgramAdapters adapters;
    std::shared_ptr<TunnelConfigServiceClient> delivery;
    TunnelConfigHandoff handoff;
};

// Every status a session's notification gives, and whether one came off the main thread.
struct StatusLog {
    std::vector<Status> seen;
    std::optional<Date> connectedDate;
    bool offMainThread = false;

    std::size_t count(Status status) const { return std::count(seen.begin(), seen.end(), status); }
    bool waitFor(Status status, std::size_t times = 1) {
        return spinUntil([&] { return count(status) >= times; }, 40s);
    }
};

QCoro::Task<void> follow(AsyncStream<TunnelStatus> updates, std::shared_ptr<StatusLog> log) {
    while (auto update = co_await updates.next()) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) log->offMainThread = true;
        log->seen.push_back(update->status);
        if (update->connectedDate) log->connectedDate = update->connectedDate;
    }
}

// A session's status notification followed until the test ends.
struct Following {
    explicit Following(TunnelSessionControlling& session)
        : updates(session.statusUpdates()), log(std::make_shared<StatusLog>()), task(follow(updates, log)) {}
    ~Following() {
        updates.cancel();
        spinUntil([&] { return task.isReady(); }, 5s);
    }

    AsyncStream<TunnelStatus> updates;
    std::shared_ptr<StatusLog> log;
    QCoro::Task<void> task;
};

std::optional<TunnelMessageResponse> ask(TunnelSessionControlling& session, Bytes message) {
    const auto reply = runTask(session.sendMessage(std::move(message), 20s), 30s);
    if (!reply) return std::nullopt;
    return TunnelMessageResponse::decode(std::span<const std::uint8_t>(reply->data(), reply->size()));
}

std::optional<TunnelMessageResponse> ask(TunnelSessionControlling& session, TunnelMessage::Kind kind) {
    return ask(session, TunnelMessage{kind}.encoded());
}

// With nothing listening, the hand-off carries the payload in the start
// options, for the reason of the last connection it tried; clearing is not
// confirmed; the management reports a service that does not run.
void expectNoProgramToTalkTo(const char* situation) {
    SCOPED_TRACE(situation);
    const struct {
        const char* name;
        std::optional<fs::path> plainRunFolder;
        std::string reason;
    } cases[] = {
        {"installed program only", std::nullopt, TunnelProgramConfigSettings::noPlainServiceText},
        {"with a development run folder", TunnelProgramRun::runFolder(), notRunningText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Application app(c.plainRunFolder);
        const TunnelConfigPayload payload = payloadFor("forward", "9d1e0c55-0000-4000-8000-00000000a0a0", 3000);
        EXPECT_EQ(runTask(app.delivery->store(payload.encoded()), 30s),
                  TunnelConfigDeliveryResult::unavailable(c.reason));
        EXPECT_FALSE(runTask(app.delivery->clear(), 30s));

        const auto prepared = runTask(app.handoff.prepare(payload), 30s);
        EXPECT_EQ(prepared.route, TunnelConfigHandoff::Route::startOptions(c.reason));
        const auto carried = prepared.options.find(TunnelConfigTransport::payloadKey);
        ASSERT_NE(carried, prepared.options.end());
        ASSERT_TRUE(std::holds_alternative<Bytes>(carried->second));
        EXPECT_EQ(Digest::sha256Hex(std::get<Bytes>(carried->second)), prepared.payloadSHA256);
        EXPECT_FALSE(prepared.options.contains(TunnelConfigTransport::configIdKey));

        const TunnelManagerError unreachable = managementFailureOf(app.managers().loadOwn());
        EXPECT_EQ(unreachable.code(), TunnelProgramManagementPort::unreachableCode);
        EXPECT_EQ(unreachable.description(), notRunningText);
        EXPECT_EQ(mapTunnelManagerError(std::make_exception_ptr(unreachable)),
                  DomainError::vpnConfigurationFailed(notRunningText));
    }
}

TEST(ManagerStoreEndToEnd, TheOwnConfigurationIsSavedLoadedAndRemovedInTheProgram) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    std::optional<TunnelProgramRun> program;
    program.emplace();
    Application app;
    EXPECT_EQ(runTask(app.managers().loadOwn(), 30s), nullptr);

    // Another application's configuration is never taken for ours, nor touched.
    TunnelVPNConfiguration foreign;
    foreign.localizedDescription = "别的 VPN";
    foreign.enabled = false;
    foreign.protocolConfiguration = {"com.example.other", "203.0.113.9", nlohmann::json{{"k", 1}}, true};
    foreign = runTask(app.adapters.port().save(foreign), 30s).configuration;
    EXPECT_EQ(runTask(app.managers().loadOwn(), 30s), nullptr);

    const nlohmann::json first = metaFor("4b3a2c1d-1111-4222-8333-444455556666", std::string(64, 'a'));
    const auto saved = runTask(app.managers().save(std::nullopt, first), 30s);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->providerConfiguration(), first);
    const std::string id = std::dynamic_pointer_cast<TunnelProgramManagerHandle>(saved)->configuration().identifier;
    EXPECT_FALSE(id.empty());

    // A second application sees what the first saved, as the program keeps it.
    {
        Application other;
        const auto loaded = runTask(other.managers().loadOwn(), 30s);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->providerConfiguration(), first);
        EXPECT_EQ(loaded->session()->status(), Status::Disconnected);
        const auto records = runTask(other.adapters.port().loadAll(), 30s);
        ASSERT_EQ(records.size(), 2u);
        const auto ours = std::find_if(records.begin(), records.end(),
                                       [&](const auto& r) { return r.configuration.identifier == id; });
        ASSERT_NE(ours, records.end());
        EXPECT_TRUE(ours->configuration.enabled);
        EXPECT_EQ(ours->configuration.localizedDescription, "Qiv 浏览器");
        const TunnelVPNProtocolConfiguration& protocol = ours->configuration.protocolConfiguration;
        EXPECT_EQ(protocol.providerBundleIdentifier, bundle);
        EXPECT_EQ(protocol.serverAddress, "Qiv 浏览器") << "a new configuration is addressed by its name";
        EXPECT_FALSE(protocol.disconnectOnSleep);
    }

    // A later save keeps the id and the address it was given, and replaces the provider configuration whole.
    runTask(app.managers().save(std::string(NetnsPair::farAddress), first), 30s);
    const nlohmann::json second = TunnelProviderMeta::providerConfiguration(std::nullopt, std::nullopt);
    const auto resaved = runTask(app.managers().save(std::nullopt, second), 30s);
    EXPECT_EQ(std::dynamic_pointer_cast<TunnelProgramManagerHandle>(resaved)->configuration().identifier, id);

    // The program keeps them across its own restart.
    program.reset();
    program.emplace();
    Application restarted;
    const auto reloaded = runTask(restarted.managers().loadOwn(), 30s);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(std::dynamic_pointer_cast<TunnelProgramManagerHandle>(reloaded)->configuration().identifier, id);
    EXPECT_EQ(reloaded->providerConfiguration(), second);
    const auto all = runTask(restarted.adapters.port().loadAll(), 30s);
    ASSERT_EQ(all.size(), 2u);
    for (const auto& [record, status] : all) {
        if (record.identifier == id) {
            EXPECT_EQ(record.protocolConfiguration.serverAddress, NetnsPair::farAddress);
        } else {
            EXPECT_EQ(record, foreign) << "the other application's configuration is as it saved it";
        }
    }

    // Removed while its tunnel runs, it takes the tunnel with it and is gone
    // for every application; its session is told so.
    Following following(*reloaded->session());
    ASSERT_TRUE(following.log->waitFor(Status::Disconnected));
    TunnelConfigHandoff::Prepared prepared;
    restarted.stage(restarted.handoff, payloadFor("forward", "7c8d9e0f-5555-4666-8777-888899990000", 8000), &prepared);
    runTask(reloaded->session()->start(prepared.options), 30s);
    ASSERT_TRUE(following.log->waitFor(Status::Connected));
    TunnelHost::expectTunnelled("172.19.0.1", managerStoreTunnelDNS);
    runTask(restarted.adapters.port().remove(id), 30s);
    ASSERT_TRUE(following.log->waitFor(Status::Invalid));
    EXPECT_EQ(following.log->seen, (std::vector<Status>{Status::Disconnected, Status::Connecting, Status::Connected,
                                                        Status::Disconnecting, Status::Disconnected, Status::Invalid}));
    TunnelHost::expectRestored(resolverBefore);
    EXPECT_EQ(runTask(restarted.managers().loadOwn(), 30s), nullptr);
    EXPECT_EQ(runTask(app.managers().loadOwn(), 30s), nullptr);
    const auto left = runTask(restarted.adapters.port().loadAll(), 30s);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], (LoadedTunnelConfiguration{foreign, {Status::Disconnected, std::nullopt}}));
    runTask(restarted.adapters.port().remove(id), 30s);  // already gone: no failure

    const TunnelManagerError stale = managementFailureOf(reloaded->session()->start({}));
    EXPECT_EQ(stale.code(), TunnelManagerError::ConfigurationStale);
}

TEST(ManagerStoreEndToEnd, AHandedOverConfigurationStartsStopsAndAnswersThroughTheSession) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    std::optional<TunnelProgramRun> program;
    program.emplace();
    Application app;

    const TunnelConfigPayload payload = payloadFor("forward", "5e6f7a8b-2222-4333-8444-555566667777", 8000);
    TunnelConfigHandoff::Prepared prepared;
    const auto handle = app.stage(app.handoff, payload, &prepared);
    ASSERT_TRUE(handle);
    EXPECT_EQ(prepared.route, TunnelConfigHandoff::Route::service());
    EXPECT_EQ(prepared.options, TunnelConfigTransport::startOptions(payload.config.configId))
        << "the start options carry only the id";
    const auto stored = programsStoredPayload();
    ASSERT_TRUE(stored) << "the program's root store holds the payload";
    EXPECT_EQ(Digest::sha256Hex(*stored), prepared.payloadSHA256) << "exactly the bytes handed over";

    // A payload the program refuses is final: the connect fails with the
    // user's text, and what the program stored before stays.
    TunnelConfigPayload refused = payloadFor("forward", "5e6f7a8b-2222-4333-8444-555566660000", 8000);
    nlohmann::json core = nlohmann::json::parse(refused.config.xrayConfigJSON);
    core["inbounds"][0]["protocol"] = "socks";
    refused.config.xrayConfigJSON = core.dump();
    try {
        runTask(app.handoff.prepare(refused), 30s);
        ADD_FAILURE() << "the program took a payload its policy forbids";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::vpnConfigurationFailed(TunnelConfigHandoff::refusedText));
    }
    EXPECT_EQ(programsStoredPayload(), stored);

    const auto session = handle->session();
    Following following(*session);
    StatusLog& log = *following.log;
    ASSERT_TRUE(log.waitFor(Status::Disconnected));
    EXPECT_EQ(ask(*session, TunnelMessage::Kind::Status), std::nullopt) << "no tunnel, no answer";

    const std::uint64_t first = runTask(session->start(prepared.options), 30s);
    ASSERT_TRUE(log.waitFor(Status::Connected));
    EXPECT_TRUE(spinUntil([&] { return session->status() == Status::Connected; }));
    EXPECT_TRUE(session->connectedDate());
    EXPECT_EQ(session->connectedDate(), log.connectedDate);
    TunnelHost::expectTunnelled("172.19.0.1", managerStoreTunnelDNS);
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/through-tunnel", 8s), 204);

    // The running tunnel answers the application's messages.
    const auto status = ask(*session, TunnelMessage::Kind::Status);
    ASSERT_TRUE(status);
    const auto* runtime = std::get_if<TunnelMessageResponse::Status>(&status->value);
    ASSERT_TRUE(runtime);
    EXPECT_TRUE(runtime->status.engineRunning);
    EXPECT_EQ(runtime->status.nodeId, "test-node");
    EXPECT_EQ(runtime->status.nodeName, "测试节点");
    EXPECT_TRUE(runtime->status.startedAt);

    const auto probe = ask(*session, TunnelMessage::Kind::Probe);
    ASSERT_TRUE(probe);
    const auto* outcome = std::get_if<TunnelMessageResponse::Probe>(&probe->value);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->outcome.isPassed());
    EXPECT_EQ(outcome->outcome.statusCode(), 204);

    const auto version = ask(*session, TunnelMessage::Kind::EngineVersion);
    ASSERT_TRUE(version);
    const auto* engine = std::get_if<TunnelMessageResponse::EngineVersion>(&version->value);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->version.rfind("qiv-standin-core", 0), 0u) << engine->version;

    EXPECT_EQ(ask(*session, TunnelMessage::Kind::ReloadConfiguration),
              (TunnelMessageResponse{TunnelMessageResponse::Reloaded{}}));
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/after-reload", 8s), 204);
    const auto unreadable = ask(*session, Bytes{'{', '}'});
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(std::holds_alternative<TunnelMessageResponse::Failure>(unreadable->value));

    session->stop(first);
    ASSERT_TRUE(log.waitFor(Status::Disconnected, 2));
    TunnelHost::expectRestored(resolverBefore);

    // The first start's stop arrives again, late: the newer tunnel stays up.
    const std::uint64_t second = runTask(session->start(prepared.options), 30s);
    EXPECT_NE(second, first);
    ASSERT_TRUE(log.waitFor(Status::Connected, 2));
    session->stop(first);
    spinUntil([] { return false; }, 1500ms);
    EXPECT_EQ(log.count(Status::Disconnecting), 1u);
    const auto current = runTask(app.managers().loadOwn(), 30s);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->session()->status(), Status::Connected);
    TunnelHost::expectTunnelled("172.19.0.1", managerStoreTunnelDNS);
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/still-up", 8s), 204);

    session->stop(second);
    ASSERT_TRUE(log.waitFor(Status::Disconnected, 3));
    EXPECT_EQ(log.seen, (std::vector<Status>{Status::Disconnected, Status::Connecting, Status::Connected,
                                             Status::Disconnecting, Status::Disconnected, Status::Connecting,
                                             Status::Connected, Status::Disconnecting, Status::Disconnected}));
    EXPECT_FALSE(log.offMainThread);
    EXPECT_EQ(runTask(session->lastDisconnectError(), 30s), std::nullopt) << "stopped as asked";
    TunnelHost::expectRestored(resolverBefore);

    program.reset();
    expectNoProgramToTalkTo("after the program stopped");
}

TEST(ManagerStoreEndToEnd, AFailedStartLeavesItsReasonWithTheProgramAndTheHostAsFound) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    TunnelProgramRun program;
    Application app;

    // Without the configuration service the whole payload travels in the start options.
    const TunnelConfigHandoff withoutService(nullptr);
    const TunnelConfigPayload payload = payloadFor("drop", "6a7b8c9d-3333-4444-8555-666677778888", 1500);
    TunnelConfigHandoff::Prepared prepared;
    const auto handle = app.stage(withoutService, payload, &prepared);
    ASSERT_TRUE(handle);
    EXPECT_EQ(prepared.route, TunnelConfigHandoff::Route::startOptions(TunnelConfigHandoff::noServiceText));
    EXPECT_FALSE(programsStoredPayload());

    const auto session = handle->session();
    Following following(*session);
    StatusLog& log = *following.log;
    ASSERT_TRUE(log.waitFor(Status::Disconnected));
    runTask(session->start(prepared.options), 30s);
    ASSERT_TRUE(log.waitFor(Status::Disconnected, 2));
    EXPECT_EQ(log.count(Status::Connecting), 1u);
    EXPECT_EQ(log.count(Status::Connected), 0u);
    EXPECT_FALSE(log.offMainThread);

    const auto stored = programsStoredPayload();
    ASSERT_TRUE(stored) << "the program keeps the payload that came in the start options";
    EXPECT_EQ(Digest::sha256Hex(*stored), prepared.payloadSHA256);

    const auto error = runTask(session->lastDisconnectError(), 30s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, TunnelProviderError::domain);
    EXPECT_EQ(error->code, static_cast<std::int64_t>(TunnelProviderError::Code::NodeUnreachable));
    EXPECT_EQ(TunnelDisconnectReasonReader::reason(error), TunnelDisconnectReason::nodeUnreachable());
    // Another application reads the same reason from the program.
    Application other;
    const auto loaded = runTask(other.managers().loadOwn(), 30s);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(runTask(loaded->session()->lastDisconnectError(), 30s), error);
    TunnelHost::expectRestored(resolverBefore);

    // A program that died leaves its socket file behind; nothing answers on it.
    program.killHard();
    expectNoProgramToTalkTo("after the program was killed");
    TunnelHost::expectRestored(resolverBefore);
}

TEST(ManagerStoreEndToEnd, AfterTheProgramDiedWithTheTunnelUpTheSessionReadsItAfreshWhenItReturns) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    std::optional<TunnelProgramRun> program;
    program.emplace();
    Application app;
    TunnelConfigHandoff::Prepared prepared;
    const auto handle =
        app.stage(app.handoff, payloadFor("forward", "8d9e0f1a-6666-4777-8888-999900001111", 8000), &prepared);
    ASSERT_TRUE(handle);
    const auto session = handle->session();
    Following following(*session);
    StatusLog& log = *following.log;
    ASSERT_TRUE(log.waitFor(Status::Disconnected));
    const std::uint64_t sequence = runTask(session->start(prepared.options), 30s);
    ASSERT_TRUE(log.waitFor(Status::Connected));

    // Its events went with the connection; the program's next run tidies the
    // host, and the session reads the status again without being asked.
    program->killHard();
    program.reset();
    program.emplace();
    TunnelHost::expectRestored(resolverBefore);
    ASSERT_TRUE(log.waitFor(Status::Disconnected, 2));
    EXPECT_TRUE(spinUntil([&] { return session->status() == Status::Disconnected; }));
    EXPECT_EQ(log.count(Status::Connected), 1u);

    // The same session starts again; the stop the application kept from before stops nothing new.
    const std::uint64_t again = runTask(session->start(prepared.options), 30s);
    ASSERT_TRUE(log.waitFor(Status::Connected, 2));
    session->stop(sequence);
    spinUntil([] { return false; }, 1500ms);
    EXPECT_EQ(session->status(), Status::Connected);
    session->stop(again);
    ASSERT_TRUE(log.waitFor(Status::Disconnected, 3));
    EXPECT_FALSE(log.offMainThread);
    TunnelHost::expectRestored(resolverBefore);
}

}  // namespace
}  // namespace qiv::test
