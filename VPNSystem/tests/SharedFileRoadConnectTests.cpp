#include "TestSupport/LogCapture.h"
#include "TestSupport/RunTask.h"
#include "VPNKit/Control/TunnelConnectFlow.h"
#include "VPNKit/Runtime/TunnelProbe.h"
#include "VPNSystem/tests/SharedFileRoadTestFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::Attempt;
using test::otherBundle;
using test::ownBundle;
using test::ProviderFixture;
using test::record;
using test::runConnect;
using test::runTask;
using Status = TunnelConnectionStatus;
namespace fs = std::filesystem;

// Sets the process umask for one test.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(SharedFileRoadConnect, WritesTheSharedFileOwnerOnlyBeforeStartingAndSucceedsOnAPassedProbe) {
    Umask open(0);
    ProviderFixture f;
    f.tunnelComesUp();
    std::optional<fs::perms> fileMode, folderMode;
    std::optional<SharedTunnelConfig> seenAtStart;
    const auto original = f.port.onStart;
    f.port.onStart = [&](const std::string& id) {
        const auto& file = f.controller->configStore().fileURL();
        if (fs::exists(file)) {
            fileMode = fs::status(file).permissions();
            folderMode = fs::status(file.parent_path()).permissions();
            seenAtStart = SharedTunnelConfigStore(f.folder.path()).load();
        }
        original(id);
    };
    const TunnelProfile profile = f.profile();
    Attempt attempt;
    auto task = runConnect(f.controller, profile, {}, &attempt);
    ASSERT_TRUE(attempt.done);
    EXPECT_FALSE(attempt.error);

    ASSERT_TRUE(seenAtStart) << "the file is in place when the tunnel starts";
    EXPECT_EQ(*fileMode, fs::perms::owner_read | fs::perms::owner_write) << "the file carries the credential";
    EXPECT_EQ(*folderMode, fs::perms::owner_all);
    EXPECT_EQ(seenAtStart->nodeId, profile.node.nodeId);
    EXPECT_EQ(seenAtStart->serverAddress, profile.outbound.address);
    EXPECT_EQ(seenAtStart->accountId, profile.accountId);
    EXPECT_EQ(seenAtStart->configId.size(), 36u);

    ASSERT_EQ(f.port.saved.size(), 1u);
    const auto& saved = f.port.saved[0];
    EXPECT_TRUE(saved.enabled);
    EXPECT_EQ(saved.localizedDescription, SharedFileVPNController::localizedDescription);
    EXPECT_EQ(saved.protocolConfiguration.providerBundleIdentifier, ownBundle);
    EXPECT_EQ(saved.protocolConfiguration.serverAddress, profile.outbound.address);
    EXPECT_FALSE(saved.protocolConfiguration.disconnectOnSleep);
    EXPECT_EQ(f.port.started, std::vector<TunnelStartOptions>{TunnelStartOptions{}})
        << "the tunnel finds its configuration in the file, not in start options";
    EXPECT_EQ(f.port.messages, std::vector<TunnelMessage::Kind>{TunnelMessage::Kind::Probe});
    EXPECT_EQ(f.port.count("stop"), 0u);
    EXPECT_EQ(f.controller->generation(), 1);

    const auto summary = runTask(f.controller->activeTunnelSummary());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->nodeId, profile.node.nodeId);
    EXPECT_EQ(summary->exitIPHost, profile.exitIPHost);
    EXPECT_EQ(summary->routeType, RouteType::Outbound);
    EXPECT_TRUE(summary->ipv6Tunneled);
    EXPECT_EQ(summary->generation, 1);
    EXPECT_NEAR(summary->remainingSeconds, 3600, 0.01);
}

TEST(SharedFileRoadConnect, TheExpiryIsMovedFromTheServerClockToTheLocalOne) {
    ProviderFixture f;
    f.serverAhead = 90s;
    f.tunnelComesUp();
    TunnelProfile profile = f.profile();
    profile.expiresAt = f.serverNow() + 10min;
    Attempt attempt;
    auto task = runConnect(f.controller, profile, {}, &attempt);
    ASSERT_TRUE(attempt.done);
    const auto stored = SharedTunnelConfigStore(f.folder.path()).load();
    EXPECT_EQ(stored.profileExpiresAt, f.clock.now() + 10min) << "server time T, server 90 s ahead: local T - 90 s";
}

TEST(SharedFileRoadConnect, AProfileThatCannotBecomeAConfigurationFailsBeforeAnythingHappens) {
    const struct {
        const char* name;
        RouteType routing;
        RouteType node;
        const char* text;
    } cases[] = {
        {"unknown line", RouteType::Unknown, RouteType::Unknown, "当前版本不支持该线路类型，请升级到最新版本"},
        {"node of another line", RouteType::Outbound, RouteType::InboundCN, "节点与分流线路类型不一致，请重新选择线路"},
    };
    for (const auto& c : cases) {
        ProviderFixture f;
        TunnelProfile profile = f.profile();
        profile.routing.routeType = c.routing;
        profile.node.routeType = c.node;
        Attempt attempt;
        auto task = runConnect(f.controller, profile, {}, &attempt);
        ASSERT_TRUE(attempt.done) << c.name;
        EXPECT_EQ(attempt.errorAs<DomainError>(), DomainError::vpnConfigurationFailed(c.text)) << c.name;
        EXPECT_EQ(f.controller->generation(), 0) << c.name;
        EXPECT_FALSE(fs::exists(f.controller->configStore().fileURL())) << c.name;
        EXPECT_TRUE(f.port.calls.empty()) << c.name;
    }
}

TEST(SharedFileRoadConnect, PlatformRefusalsAreMappedAndNoStopIsSent) {
    const struct {
        const char* name;
        std::optional<TunnelManagerError> save;
        std::optional<TunnelManagerError> start;
        DomainError expected;
    } cases[] = {
        {"configuration disabled at start", std::nullopt,
         TunnelManagerError(TunnelManagerError::ConfigurationDisabled, "停用"),
         DomainError::vpnConfigurationFailed("VPN 配置已停用")},
        {"preferences not writable", TunnelManagerError(TunnelManagerError::ConfigurationReadWriteFailed, "x"),
         std::nullopt, DomainError::vpnPermissionDenied()},
        {"an unknown code keeps its text", TunnelManagerError(7, "系统说不行"), std::nullopt,
         DomainError::vpnConfigurationFailed("系统说不行")},
    };
    for (const auto& c : cases) {
        ProviderFixture f;
        f.port.saveError = c.save;
        f.port.startError = c.start;
        Attempt attempt;
        auto task = runConnect(f.controller, f.profile(), {}, &attempt);
        ASSERT_TRUE(attempt.done) << c.name;
        EXPECT_EQ(attempt.errorAs<DomainError>(), c.expected) << c.name;
        EXPECT_EQ(f.port.count("stop"), 0u) << c.name;
        EXPECT_TRUE(fs::exists(f.controller->configStore().fileURL())) << c.name << ": a failure leaves the file";
    }
}

TEST(SharedFileRoadConnect, TheFlowDecidesFromStatusProbeAndLastErrorAndStopsOnlyWhenItSaysSo) {
    const auto probeReply = [](TunnelProbeOutcome outcome) {
        return std::optional<Bytes>(TunnelMessageResponse{TunnelMessageResponse::Probe{std::move(outcome)}}.encoded());
    };
    const TunnelSystemError noNetwork{TunnelSystemError::vpnConnectionDomain, TunnelSystemError::noNetworkAvailableCode,
                                      "网络不可用", nullptr};
    const struct {
        const char* name;
        std::vector<Status> afterStart;
        std::optional<std::optional<Bytes>> reply;  // none: the reply is held back
        std::int64_t graceSec;
        std::optional<DomainError> expected;
        bool stopped;
    } cases[] = {
        {"probe passes", {Status::Connected}, probeReply(TunnelProbeOutcome::passed(30)), 20, std::nullopt, false},
        {"stays connecting",
         {Status::Connecting},
         probeReply(TunnelProbeOutcome::passed(30)),
         20,
         TunnelConnectFlow::timeoutFailure(),
         true},
        {"goes down after connecting",
         {Status::Connecting, Status::Disconnected},
         std::nullopt,
         20,
         DomainError::network(),
         false},
        {"node rejects without a grace",
         {Status::Connected},
         probeReply(TunnelProbeOutcome::rejected()),
         0,
         TunnelConnectFlow::nodeFailure(),
         true},
        {"node unreachable",
         {Status::Connected},
         probeReply(TunnelProbeOutcome::unreachable()),
         20,
         TunnelConnectFlow::nodeFailure(),
         true},
        {"program says it cannot probe",
         {Status::Connected},
         probeReply(TunnelProbeOutcome::unsupported()),
         20,
         std::nullopt,
         false},
        // How the reply itself is read (none, unreadable, another kind) is
        // ConnectProbeReply's table, shared with the system tunnel controller.
    };
    for (const auto& c : cases) {
        ProviderFixture f;
        f.port.lastError = noNetwork;
        f.port.onStart = [&](const std::string& id) {
            for (auto status : c.afterStart) f.port.publish(id, status, f.clock.now());
        };
        if (c.reply) {
            f.port.answer = [reply = *c.reply](const TunnelMessage&) { return reply; };
        }
        TunnelProfile profile = f.profile();
        profile.probe = TunnelProfile::ProbeSettings{std::nullopt, std::nullopt, c.graceSec};
        Attempt attempt;
        auto task = runConnect(f.controller, profile, {}, &attempt);
        f.advanceUntilDone(attempt);
        ASSERT_TRUE(attempt.done) << c.name;
        if (c.expected) {
            EXPECT_EQ(attempt.errorAs<DomainError>(), c.expected) << c.name;
        } else {
            EXPECT_FALSE(attempt.error) << c.name;
        }
        EXPECT_EQ(f.port.count("stop cfg-1 101"), c.stopped ? 1u : 0u) << c.name << ": the stop names our start";
        EXPECT_EQ(f.port.count("stop cfg-1 any"), 0u) << c.name;
    }
}

// The tunnel program ends a start whose node it cannot use: that node's
// failure, as for the system tunnel connect, so the use case tries another.
TEST(SharedFileRoadConnect, ATunnelEndedForItsNodeIsThatNodesFailure) {
    ProviderFixture f;
    f.port.lastError = TunnelSystemError{"com.veltrasso.PacketTunnel", 11, "节点不可达", nullptr};
    f.port.onStart = [&](const std::string& id) {
        for (auto status : {Status::Connecting, Status::Disconnected}) f.port.publish(id, status, f.clock.now());
    };
    Attempt attempt;
    auto task = runConnect(f.controller, f.profile(), {}, &attempt);
    f.advanceUntilDone(attempt);
    ASSERT_TRUE(attempt.done);
    EXPECT_EQ(attempt.errorAs<DomainError>(), DomainError::tunnelConnectFailed("节点不可达"));
}

TEST(SharedFileRoadConnect, TheConnectWaitEndsAfterThirtySecondsOfConnecting) {
    ProviderFixture f;
    f.port.onStart = [&](const std::string& id) { f.port.publish(id, Status::Connecting); };
    Attempt attempt;
    auto task = runConnect(f.controller, f.profile(), {}, &attempt);
    f.advanceUntilDone(attempt, 29800ms);
    EXPECT_FALSE(attempt.done) << "still within the connect wait";
    f.advanceUntilDone(attempt, 400ms);
    ASSERT_TRUE(attempt.done);
    EXPECT_EQ(attempt.errorAs<DomainError>(), TunnelConnectFlow::timeoutFailure());
}

TEST(SharedFileRoadConnect, AnUnansweredProbeWaitsTheProbeDurationOnly) {
    ProviderFixture f;
    f.port.onStart = [&](const std::string& id) { f.port.publish(id, Status::Connected, f.clock.now()); };
    Attempt attempt;
    auto task = runConnect(f.controller, f.profile(), {}, &attempt);
    ASSERT_FALSE(attempt.done);
    const auto wait = TunnelProbe::messageTimeout(effectiveProbe(f.profile()));
    EXPECT_EQ(wait.count(), 10.5) << "two default URLs at 3000 ms";
    f.clock.advance(10s);
    EXPECT_FALSE(attempt.done);
    f.clock.advance(500ms);
    ASSERT_TRUE(attempt.done) << "the probe's own wait, no more";
    EXPECT_EQ(attempt.errorAs<DomainError>(), TunnelConnectFlow::nodeFailure());
    EXPECT_EQ(f.port.count("stop cfg-1 101"), 1u);
}

TEST(SharedFileRoadConnect, AnEarlierTunnelIsStoppedAndTheStartFollowsEvenIfItStaysUp) {
    ProviderFixture f;
    f.port.records = {record("a", ownBundle, Status::Connected)};
    f.tunnelComesUp();
    const auto comesUp = f.port.onStart;
    f.port.onStart = [&](const std::string& id) { comesUp(id); };
    Attempt attempt;
    auto task = runConnect(f.controller, f.profile(), {}, &attempt);
    EXPECT_EQ(f.port.count("stop a any"), 1u);
    f.clock.advance(7800ms);
    EXPECT_EQ(f.port.count("start"), 0u) << "still waiting for the earlier tunnel to go down";
    f.advanceUntilDone(attempt, 400ms);
    EXPECT_EQ(f.port.count("start a"), 1u) << "after 8 s the start is sent anyway";
    ASSERT_TRUE(attempt.done);
    EXPECT_FALSE(attempt.error);
}

TEST(SharedFileRoadConnect, ADisconnectWhileTheEarlierTunnelStopsCancelsWithoutAStart) {
    ProviderFixture f;
    f.port.records = {record("a", ownBundle, Status::Connected)};
    Attempt attempt;
    auto task = runConnect(f.controller, f.profile(), {}, &attempt);
    ASSERT_FALSE(attempt.done);
    runTask(f.controller->disconnect());
    f.clock.advance(SharedFileVPNController::pollInterval);
    ASSERT_TRUE(attempt.done) << "seen at the next poll";
    EXPECT_TRUE(attempt.errorAs<CancelledError>());
    EXPECT_EQ(f.port.count("start"), 0u);
}

TEST(SharedFileRoadConnect, ASupersededOrCancelledConnectStopsItsOwnTunnelAndThrowsCancellation) {
    const struct {
        const char* name;
        bool byDisconnect;
    } cases[] = {{"a disconnect supersedes it", true}, {"its caller cancels it", false}};
    for (const auto& c : cases) {
        ProviderFixture f;
        test::LogCapture log;
        f.port.onStart = [&](const std::string& id) { f.port.publish(id, Status::Connecting); };
        CancelSource source;
        Attempt attempt;
        auto task = runConnect(f.controller, f.profile(), source.token(), &attempt);
        f.clock.advance(SharedFileVPNController::pollInterval);
        ASSERT_FALSE(attempt.done) << c.name;
        if (c.byDisconnect) {
            runTask(f.controller->disconnect());
            f.clock.advance(SharedFileVPNController::pollInterval);
        } else {
            source.cancel();
        }
        ASSERT_TRUE(attempt.done) << c.name;
        EXPECT_TRUE(attempt.errorAs<CancelledError>()) << c.name;
        EXPECT_EQ(f.port.count("stop cfg-1 101"), 1u) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("连接已取消，停止隧道"))) << c.name;
    }
}

// The connect does not keep its controller alive: once the controller is let
// go, the next poll ends the attempt as a superseded one.
TEST(SharedFileRoadConnect, AConnectWhoseControllerIsLetGoStopsItsTunnelAndEndsCancelled) {
    ProviderFixture f;
    f.port.onStart = [&](const std::string& id) { f.port.publish(id, Status::Connecting); };
    auto run = [](SharedFileVPNController* controller, TunnelProfile profile, Attempt* attempt) -> QCoro::Task<void> {
        try {
            co_await controller->connect(std::move(profile));
        } catch (...) {
            attempt->error = std::current_exception();
        }
        attempt->done = true;
    };
    Attempt attempt;
    auto task = run(f.controller.get(), f.profile(), &attempt);
    f.clock.advance(SharedFileVPNController::pollInterval);
    ASSERT_FALSE(attempt.done);
    test::LogCapture log;
    f.controller.reset();
    f.clock.advance(SharedFileVPNController::pollInterval);
    ASSERT_TRUE(attempt.done);
    EXPECT_TRUE(attempt.errorAs<CancelledError>());
    EXPECT_EQ(f.port.count("stop cfg-1 101"), 1u);
    EXPECT_TRUE(log.contains(QStringLiteral("连接已取消，停止隧道")));
}

TEST(SharedFileRoadConnect, ANewerConnectSupersedesTheRunningOne) {
    ProviderFixture f;
    f.port.onStart = [&](const std::string& id) { f.port.publish(id, Status::Connecting); };
    Attempt first;
    auto firstTask = runConnect(f.controller, f.profile(), {}, &first);
    ASSERT_FALSE(first.done);
    f.tunnelComesUp();
    Attempt second;
    TunnelProfile newer = f.profile();
    newer.node.nodeId = "jp-osaka-02";
    auto secondTask = runConnect(f.controller, newer, {}, &second);
    f.advanceUntilDone(first, 1s);
    ASSERT_TRUE(first.done);
    EXPECT_TRUE(first.errorAs<CancelledError>());
    EXPECT_EQ(f.controller->generation(), 2);
    f.advanceUntilDone(second);
    ASSERT_TRUE(second.done);
    EXPECT_FALSE(second.error);
    EXPECT_EQ(SharedTunnelConfigStore(f.folder.path()).load().nodeId, "jp-osaka-02");
}

TEST(SharedFileRoadConnect, TheTimeLimitOfThePortIsLeftToTheCaller) {
    ProviderFixture f;
    f.tunnelComesUp();
    bool done = false;
    auto run = [](std::shared_ptr<SharedFileVPNController> c, TunnelProfile p, bool* flag) -> QCoro::Task<void> {
        co_await c->connect(std::move(p), Nanoseconds(1s));
        *flag = true;
    };
    auto task = run(f.controller, f.profile(), &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(f.port.count("start cfg-1"), 1u);
}

TEST(SharedFileRoadConnect, TheConnectWaitShrinksWithWhatIsLeftOfTheBudget) {
    const struct {
        const char* name;
        std::chrono::milliseconds beforeStart;  // spent between the prepared manager and the accepted start
        std::chrono::milliseconds wait;         // the connect wait that is left
    } cases[] = {
        {"nothing spent", 0ms, 30s},
        {"40 s spent", 40s, 20s},
        {"59.5 s spent: at least 1 s", 59500ms, 1s},
    };
    for (const auto& c : cases) {
        ProviderFixture f;
        f.port.onStart = [&](const std::string& id) {
            f.clock.advance(c.beforeStart);
            f.port.publish(id, Status::Connecting);
        };
        Attempt attempt;
        auto task = runConnect(f.controller, f.profile(), {}, &attempt);
        f.advanceUntilDone(attempt, c.wait - SharedFileVPNController::pollInterval);
        EXPECT_FALSE(attempt.done) << c.name;
        f.advanceUntilDone(attempt, 2 * SharedFileVPNController::pollInterval);
        ASSERT_TRUE(attempt.done) << c.name;
        EXPECT_EQ(attempt.errorAs<DomainError>(), TunnelConnectFlow::timeoutFailure()) << c.name;
    }
}

}  // namespace
}  // namespace qiv
