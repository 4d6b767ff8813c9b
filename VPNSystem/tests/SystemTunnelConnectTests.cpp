#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"
#include "VPNSystem/tests/SystemTunnelFakes.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;
using SystemTunnelConnectKind = TunnelProbeOutcome::Kind;

// Runs a connect to its end; the error it failed with, if any.
struct ConnectResult {
    bool succeeded = false;
    bool cancelled = false;
    std::optional<DomainError> error;
};

ConnectResult connectNow(ControllerRig& rig, TunnelProfile profile, Nanoseconds timeLimit = 60s,
                         CancelToken token = {}) {
    ConnectResult result;
    try {
        runTask(rig.controller->connect(std::move(profile), timeLimit, std::move(token)));
        result.succeeded = true;
    } catch (const CancelledError&) {
        result.cancelled = true;
    } catch (const DomainError& error) {
        result.error = error;
    }
    return result;
}

const std::vector<std::optional<std::uint64_t>> stoppedFirstStart{std::uint64_t{1}};
const std::vector<std::optional<std::uint64_t>> noStops{};

TEST(SystemTunnelConnect, StagesHandsOverStartsAndProbesInThatOrder) {
    ControllerRig rig;
    rig.session->connected = rig.clock.now();
    rig.session->replies = {probeReply(TunnelProbeOutcome::passed(42))};

    const auto result = connectNow(rig, rig.profile());

    ASSERT_TRUE(result.succeeded);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"store", "load", "save", "start", "probe"}));
    // The payload went through the service, so the options carry only its id, and the metadata vouches for it.
    ASSERT_EQ(rig.session->starts.size(), 1u);
    EXPECT_EQ(rig.session->starts[0].count(TunnelConfigTransport::configIdKey), 1u);
    EXPECT_EQ(rig.session->starts[0].count(TunnelConfigTransport::payloadKey), 0u);
    ASSERT_EQ(rig.managers.saves.size(), 1u);
    EXPECT_EQ(rig.managers.saves[0].first, "203.0.113.10");
    const auto meta = TunnelProviderMeta::read(rig.managers.saves[0].second);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->payloadSHA256(), TunnelProviderMeta::digest(rig.service->stored.at(0)));
    EXPECT_EQ(std::get<std::string>(rig.session->starts[0].at(TunnelConfigTransport::configIdKey)), meta->configId());
    EXPECT_EQ(rig.session->stops, noStops);

    EXPECT_EQ(runTask(rig.controller->currentStatus()), VPNStatus::connected(*rig.session->connected));
    const auto summary = runTask(rig.controller->activeTunnelSummary());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->nodeId, "jp-tokyo-01");
    EXPECT_EQ(summary->generation, 1);
    EXPECT_EQ(summary->accountId, "acc-42");
    EXPECT_EQ(summary->exitIPHost, "ip.example.net");
    EXPECT_TRUE(summary->ipv6Tunneled);
    EXPECT_NEAR(summary->remainingSeconds, 3600.0 - 0.5, 0.01);  // the probe took half a second
}

TEST(SystemTunnelConnect, WithoutTheServiceThePayloadRidesInTheStartOptions) {
    ControllerRig rig;
    rig.withoutService();
    rig.pendingClear.set(true);
    rig.session->replies = {probeReply(TunnelProbeOutcome::passed(42))};

    ASSERT_TRUE(connectNow(rig, rig.profile()).succeeded);
    EXPECT_EQ(rig.session->starts.at(0).count(TunnelConfigTransport::payloadKey), 1u);
    EXPECT_EQ(rig.session->starts.at(0).count(TunnelConfigTransport::configIdKey), 0u);
    EXPECT_TRUE(rig.pendingClear.isPending());  // the program's store still holds the old one
}

TEST(SystemTunnelConnect, AHandOffThroughTheServiceTakesAPendingClearDown) {
    ControllerRig rig;
    rig.pendingClear.set(true);
    rig.session->replies = {probeReply(TunnelProbeOutcome::passed(42))};

    ASSERT_TRUE(connectNow(rig, rig.profile()).succeeded);
    EXPECT_FALSE(rig.pendingClear.isPending());
}

struct ProbeCase {
    const char* name;
    ScriptedReply reply;
    Nanoseconds timeLimit;
    bool succeeds;
    std::optional<DomainError> error;
};

TEST(SystemTunnelConnect, TheProbeOutcomeDecidesTheConnect) {
    const auto probeFailed = DomainError::tunnelConnectFailed("隧道内连通性探测失败");
    const auto timedOut = DomainError::vpnConfigurationFailed("连接超时，请稍后重试");
    const std::vector<ProbeCase> cases{
        {"passed", probeReply(TunnelProbeOutcome::passed(30)), 60s, true, {}},
        {"rejected", probeReply(TunnelProbeOutcome::rejected()), 60s, false, probeFailed},
        {"unreachable", probeReply(TunnelProbeOutcome::unreachable()), 60s, false, probeFailed},
        {"handshake failed", probeReply(TunnelProbeOutcome::handshakeFailed()), 60s, false, probeFailed},
        {"failed", probeReply(TunnelProbeOutcome::failed()), 60s, false, probeFailed},
        // A program that answers the probe with anything else cannot probe: a connected tunnel will do.
        {"answered with a failure", reply(TunnelMessageResponse::failure("no engine")), 60s, true, {}},
        // Silence proves nothing about the node, even with budget left: a failed probe, not a pass.
        {"empty within the budget", silence(), 60s, false, probeFailed},
        // No answer and the budget is gone: a time-out, and the tunnel goes down.
        {"empty after the budget", silence(), 5s, false, timedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.session->replies = {c.reply};
        auto profile = rig.profile();
        profile.issuedAt = rig.clock.now() - std::chrono::hours(1);  // no credential grace left

        const auto result = connectNow(rig, profile, c.timeLimit);

        EXPECT_EQ(result.succeeded, c.succeeds);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(rig.session->messages, std::vector<TunnelMessage::Kind>{TunnelMessage::Kind::Probe});
        EXPECT_EQ(rig.session->stops, c.succeeds ? noStops : stoppedFirstStart);
        EXPECT_EQ(rig.session->running, c.succeeds);
    }
}

TEST(SystemTunnelConnect, ARejectionWithinTheCredentialGraceIsProbedAgain) {
    ControllerRig rig;  // the profile was issued just now: 20 s of grace
    rig.session->replies = {probeReply(TunnelProbeOutcome::rejected()), probeReply(TunnelProbeOutcome::passed(12))};

    ASSERT_TRUE(connectNow(rig, rig.profile()).succeeded);
    EXPECT_EQ(rig.session->messages.size(), 2u);
    EXPECT_EQ(rig.session->stops, noStops);
}

struct BudgetCase {
    const char* name;
    Nanoseconds stagingTakes;
    Nanoseconds expectedProbeTimeout;
};

TEST(SystemTunnelConnect, TheProbeWaitsNoLongerThanWhatIsLeftOfTheBudget) {
    const std::vector<BudgetCase> cases{
        {"nothing spent", 0s, 10500ms},         // the probe's own duration: two URLs of 3 s each, and margins
        {"52 s spent staging", 52s, 8s},        // what is left of 60
        {"59.5 s spent staging", 59500ms, 1s},  // never less than a second
        {"70 s spent staging", 70s, 1s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.service->onStore = [&rig, takes = c.stagingTakes] { rig.clock.advance(takes); };
        rig.session->replies = {probeReply(TunnelProbeOutcome::passed(10), 100ms)};

        ASSERT_TRUE(connectNow(rig, rig.profile()).succeeded);
        ASSERT_EQ(rig.session->timeouts.size(), 1u);
        EXPECT_EQ(rig.session->timeouts[0], c.expectedProbeTimeout);
    }
}

TEST(SystemTunnelConnect, ATunnelThatNeverConnectsTimesOutAndIsStopped) {
    ControllerRig rig;
    rig.session->scripts = {{{0, Status::Connecting}}};
    const auto start = rig.clock.uptime();

    const auto result = connectNow(rig, rig.profile());

    EXPECT_EQ(result.error, DomainError::vpnConfigurationFailed("连接超时，请稍后重试"));
    EXPECT_EQ(rig.session->stops, stoppedFirstStart);
    EXPECT_TRUE(rig.session->messages.empty());
    // The connect time-out is 30 s, whatever the larger budget.
    EXPECT_NEAR(secondsFromDuration(rig.clock.uptime() - start), 30.0, 0.21);
}

TEST(SystemTunnelConnect, StagingThatUsedTheWholeLimitStillLeavesTheTunnelOneSecond) {
    ControllerRig rig;
    rig.service->onStore = [&rig] { rig.clock.advance(75s); };
    rig.session->scripts = {{{0, Status::Connecting}}};
    Nanoseconds supervisedFrom{0};
    rig.session->onStatusRead = [&](int read) {
        if (read == 1) supervisedFrom = rig.clock.uptime();
    };

    const auto result = connectNow(rig, rig.profile());

    EXPECT_EQ(result.error, DomainError::vpnConfigurationFailed("连接超时，请稍后重试"));
    EXPECT_NEAR(secondsFromDuration(rig.clock.uptime() - supervisedFrom), 1.0, 0.21);
}

TEST(SystemTunnelConnect, ANodeThatGoesDownFailsWithItsOwnReasonAndIsNotStoppedAgain) {
    ControllerRig rig;
    rig.session->scripts = {{{0, Status::Connecting}, {1.0, Status::Disconnected}}};
    rig.session->disconnectError = TunnelSystemError{"com.veltrasso.PacketTunnel", 3, "节点握手失败", nullptr};

    const auto result = connectNow(rig, rig.profile());

    EXPECT_EQ(result.error, DomainError::vpnConfigurationFailed("节点握手失败"));
    EXPECT_EQ(rig.session->stops, noStops);
    EXPECT_TRUE(rig.session->messages.empty());
}

// The tunnel program ends a start whose node it cannot use: that node's
// failure (the use case then tries another); any other end stays a failure
// of the configuration.
TEST(SystemTunnelConnect, ATunnelEndedForItsNodeIsThatNodesFailure) {
    struct Case {
        std::int64_t code;
        DomainError expected;
    };
    const std::vector<Case> cases = {
        {11, DomainError::tunnelConnectFailed("节点不可达")},   {9, DomainError::tunnelConnectFailed("节点不可达")},
        {10, DomainError::tunnelConnectFailed("节点不可达")},   {5, DomainError::vpnConfigurationFailed("节点不可达")},
        {3, DomainError::vpnConfigurationFailed("节点不可达")},
    };
    for (const auto& c : cases) {
        ControllerRig rig;
        rig.session->scripts = {{{0, Status::Connecting}, {1.0, Status::Disconnected}}};
        // Wrapped as the system hands it back.
        rig.session->disconnectError = TunnelSystemError{"NEVPNConnectionErrorDomain", 1, "连接失败", nullptr}.wrapping(
            TunnelSystemError{"com.veltrasso.PacketTunnel", c.code, "节点不可达", nullptr});
        const auto result = connectNow(rig, rig.profile());
        EXPECT_EQ(result.error, c.expected) << c.code;
        EXPECT_EQ(rig.session->stops, noStops) << c.code;
    }
}

// A status change on the session's stream ends the wait at once: the
// connected tunnel is probed without waiting out the poll interval.
TEST(SystemTunnelConnect, AStatusChangeIsActedOnWhenItArrives) {
    ControllerRig rig;
    rig.session->scripts = {{{0, Status::Connecting}}};
    rig.session->replies = {probeReply(TunnelProbeOutcome::passed(42))};
    std::optional<AsyncStream<TunnelStatus>> told;
    rig.sleeper.onSleep = [&](int) {
        if (told || rig.session->updates.empty()) return;
        told = rig.session->updates.back();
        told->yield({.status = Status::Connected,
                                           .connectedDate = rig.clock.now(),
                                           .startSequence = rig.session->runningSequence});
    };
    const auto before = rig.clock.uptime();

    const auto result = connectNow(rig, rig.profile());

    ASSERT_TRUE(result.succeeded);
    ASSERT_TRUE(told);
    EXPECT_EQ(rig.clock.uptime() - before, 500ms) << "only the probe's own time, no poll interval";
    EXPECT_TRUE(told->isTerminated()) << "the stream ends with the supervision";
}

// The program gives the end of this very start, with its reason: no start
// grace is waited out and the reason is the one it carried. A status of an
// older start proves nothing, so the grace still applies to it.
TEST(SystemTunnelConnect, AStartTheProgramEndsIsReadAtOnceWithTheReasonItCarries) {
    const auto carried = TunnelSystemError{"com.veltrasso.PacketTunnel", 11, "节点不可达", nullptr};
    struct Case {
        const char* name;
        std::uint64_t sequence;  // the start the status is given for; 1 is this one
        std::optional<DomainError> error;
        Nanoseconds took;
    };
    const std::vector<Case> cases = {
        {"this start", 1, DomainError::tunnelConnectFailed("节点不可达"), 0s},
        {"an older start", 0, DomainError::vpnConfigurationFailed("别的原因"), 5s},
    };
    for (const auto& c : cases) {
        ControllerRig rig;
        rig.session->scripts = {{{0, Status::Disconnected}}};
        rig.session->disconnectError = TunnelSystemError{"com.veltrasso.PacketTunnel", 3, "别的原因", nullptr};
        bool told = false;
        rig.sleeper.onSleep = [&](int) {
            if (told || rig.session->updates.empty()) return;
            told = true;
            rig.session->updates.back().yield(
                {.status = Status::Disconnected, .startSequence = c.sequence, .disconnectError = carried});
        };
        const auto before = rig.clock.uptime();

        const auto result = connectNow(rig, rig.profile());

        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(rig.clock.uptime() - before, c.took) << c.name;
        EXPECT_EQ(rig.session->stops, noStops) << c.name << ": the tunnel is down already";
    }
}

TEST(SystemTunnelConnect, AStartTheProgramRefusesFailsWithTheMappedError) {
    ControllerRig rig;
    rig.session->startFails = true;

    const auto result = connectNow(rig, rig.profile());

    EXPECT_EQ(result.error, DomainError::vpnConfigurationFailed("隧道启动失败"));
    EXPECT_EQ(rig.session->stops, noStops);
    EXPECT_FALSE(runTask(rig.controller->activeTunnelSummary()));  // nothing was started
}

TEST(SystemTunnelConnect, AFailedSaveFailsBeforeAnythingStarts) {
    ControllerRig rig;
    rig.managers.saveFails = true;

    const auto result = connectNow(rig, rig.profile());

    EXPECT_EQ(result.error, DomainError::vpnConfigurationFailed("VPN 配置已变更，请重试"));
    EXPECT_TRUE(rig.session->starts.empty());
}

TEST(SystemTunnelConnect, ATunnelStillUpIsStoppedAndAwaitedBeforeTheStart) {
    ControllerRig rig;
    rig.session->idle = Status::Connected;  // started before this launch
    rig.session->replies = {probeReply(TunnelProbeOutcome::passed(42))};

    ASSERT_TRUE(connectNow(rig, rig.profile()).succeeded);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"store", "load", "save", "stop", "start", "probe"}));
    EXPECT_EQ(rig.session->stops, (std::vector<std::optional<std::uint64_t>>{std::nullopt}));
}

TEST(SystemTunnelConnect, CancellingMidConnectStopsTheTunnelOfThatAttempt) {
    ControllerRig rig;
    rig.session->scripts = {{{0, Status::Connecting}}};
    CancelSource cancel;
    rig.sleeper.onSleep = [&](int sleep) {
        if (sleep == 3) cancel.cancel();
    };

    const auto result = connectNow(rig, rig.profile(), 60s, cancel.token());

    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(rig.session->stops, stoppedFirstStart);
    EXPECT_FALSE(rig.session->running);
}

TEST(SystemTunnelConnect, AConnectCancelledBeforeItBeginsStillSupersedesButHandsNothingOver) {
    ControllerRig rig;
    CancelSource cancel;
    cancel.cancel();

    EXPECT_TRUE(connectNow(rig, rig.profile(), 60s, cancel.token()).cancelled);
    EXPECT_EQ(rig.controller->generation(), 1);
    EXPECT_TRUE(rig.events.empty());
}

TEST(SystemTunnelConnect, AProfileThatCannotBecomeAPayloadLeavesTheGenerationAlone) {
    ControllerRig rig;
    auto profile = rig.profile();
    profile.routing.routeType = RouteType::Unknown;  // no core configuration for a route of unknown type

    const auto result = connectNow(rig, profile);

    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind(), DomainError::Kind::VpnConfigurationFailed);
    EXPECT_EQ(rig.controller->generation(), 0);
    EXPECT_TRUE(rig.events.empty());
}

TEST(SystemTunnelConnect, ASupersededAttemptsLateStopLeavesTheNewerTunnelUp) {
    ControllerRig rig;
    // The first attempt's probe is held until the second attempt has its tunnel up.
    rig.session->holdFirstMessage.emplace(false);
    rig.session->replies = {probeReply(TunnelProbeOutcome::passed(20)), probeReply(TunnelProbeOutcome::passed(20))};

    BackgroundConnect first;
    auto firstTask = first.run(*rig.controller, rig.profile());
    ASSERT_TRUE(spinUntil([&] { return rig.session->messages.size() == 1; }));

    BackgroundConnect second;
    auto secondTask = second.run(*rig.controller, rig.profile("kr-seoul-02"));
    ASSERT_TRUE(spinUntil([&] { return second.done; }));
    EXPECT_TRUE(second.succeeded);

    rig.session->holdFirstMessage->resolve(true);
    ASSERT_TRUE(spinUntil([&] { return first.done; }));

    // Superseded, even though its probe passed.
    EXPECT_TRUE(first.cancelled);
    // The newer attempt stopped whatever ran; the older one named its own start, which was gone.
    EXPECT_EQ(rig.session->stops, (std::vector<std::optional<std::uint64_t>>{std::nullopt, std::uint64_t{1}}));
    EXPECT_TRUE(rig.session->running);
    EXPECT_EQ(rig.session->runningSequence, 2u);
    EXPECT_EQ(runTask(rig.controller->activeTunnelSummary())->nodeId, "kr-seoul-02");
}

TEST(SystemTunnelConnect, ADisconnectDuringTheProbeCancelsTheAttempt) {
    ControllerRig rig;
    rig.session->holdFirstMessage.emplace(false);
    rig.session->replies = {probeReply(TunnelProbeOutcome::passed(20))};

    BackgroundConnect attempt;
    auto task = attempt.run(*rig.controller, rig.profile());
    ASSERT_TRUE(spinUntil([&] { return rig.session->messages.size() == 1; }));
    runTask(rig.controller->disconnect());
    rig.session->holdFirstMessage->resolve(true);
    ASSERT_TRUE(spinUntil([&] { return attempt.done; }));

    EXPECT_TRUE(attempt.cancelled);
    EXPECT_EQ(rig.session->stops, (std::vector<std::optional<std::uint64_t>>{std::nullopt, std::uint64_t{1}}));
    EXPECT_FALSE(runTask(rig.controller->activeTunnelSummary()));
}

}  // namespace
}  // namespace qiv
