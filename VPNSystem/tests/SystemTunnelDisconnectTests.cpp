#include "DomainKit/VPN/RenewTunnelProfileUseCase.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"
#include "VPNSystem/tests/SystemTunnelFakes.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;
using Stops = std::vector<std::optional<std::uint64_t>>;

std::optional<std::string> savedConfigId(const ScriptedManagerStore& managers) {
    const auto meta = TunnelProviderMeta::read(managers.saves.back().second);
    return meta ? meta->configId() : std::nullopt;
}

TEST(SystemTunnelDisconnect, StopsWhateverRunsAndEndsTheSummaryButKeepsTheConfiguration) {
    ControllerRig rig;
    rig.connectOnce();
    const auto saves = rig.managers.saves.size();

    runTask(rig.controller->disconnect());

    EXPECT_EQ(rig.controller->generation(), 2);
    EXPECT_EQ(rig.session->stops, Stops{std::nullopt});
    EXPECT_FALSE(rig.session->running);
    EXPECT_FALSE(runTask(rig.controller->activeTunnelSummary()));
    EXPECT_EQ(rig.managers.saves.size(), saves);  // the metadata still names the configuration
    EXPECT_TRUE(savedConfigId(rig.managers));
}

TEST(SystemTunnelDisconnect, AConfigurationThatCannotBeLoadedStopsNothingButStillSupersedes) {
    ControllerRig rig;
    rig.managers.loadFails = true;

    runTask(rig.controller->disconnect());

    EXPECT_EQ(rig.controller->generation(), 1);
    EXPECT_TRUE(rig.session->stops.empty());
}

TEST(SystemTunnelRemoval, WithdrawsTheIdAndClearsTheStoreOfTheTunnelProgram) {
    struct Case {
        const char* name;
        bool confirmsClear;
        bool pendingAfter;
    };
    for (const auto& c : {Case{"confirmed", true, false}, Case{"unconfirmed", false, true}}) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.connectOnce();
        rig.service->confirmsClear = c.confirmsClear;

        runTask(rig.controller->disconnectAndRemoveConfiguration());
        ASSERT_TRUE(spinUntil([&] { return rig.service->clears == 1; }));

        EXPECT_EQ(rig.session->stops, Stops{std::nullopt});
        EXPECT_EQ(savedConfigId(rig.managers), std::nullopt);
        EXPECT_EQ(rig.managers.saves.back().first, std::nullopt);  // the server address stays as stored
        EXPECT_EQ(rig.pendingClear.isPending(), c.pendingAfter);
        EXPECT_FALSE(runTask(rig.controller->activeTunnelSummary()));
        // Nothing delivered is left to renew.
        EXPECT_FALSE(runTask(rig.controller->updateActiveProfile(rig.profile(), rig.controller->generation())));
    }
}

TEST(SystemTunnelRemoval, WithoutAConfigurationNothingIsStoppedOrFlaggedButTheStoreIsStillCleared) {
    ControllerRig rig;

    runTask(rig.controller->disconnectAndRemoveConfiguration());
    ASSERT_TRUE(spinUntil([&] { return rig.service->clears == 1; }));

    EXPECT_TRUE(rig.session->stops.empty());
    EXPECT_TRUE(rig.managers.saves.empty());
    EXPECT_FALSE(rig.pendingClear.isPending());
}

TEST(SystemTunnelRemoval, ALoadThatFailsCountsAsAConfigurationThatExists) {
    ControllerRig rig;
    rig.managers.loadFails = true;
    rig.service->confirmsClear = false;

    runTask(rig.controller->disconnectAndRemoveConfiguration());
    ASSERT_TRUE(spinUntil([&] { return rig.service->clears == 1; }));

    EXPECT_TRUE(rig.pendingClear.isPending());
}

TEST(SystemTunnelRemoval, WithoutTheServiceTheFlagStaysForTheProgramsNextStart) {
    ControllerRig rig;
    rig.withoutService();
    rig.connectOnce();

    runTask(rig.controller->disconnectAndRemoveConfiguration());

    EXPECT_EQ(savedConfigId(rig.managers), std::nullopt);
    EXPECT_TRUE(rig.pendingClear.isPending());
}

TEST(SystemTunnelRemoval, WaitsForARenewalAdmittedBeforeItWhileADisconnectDoesNot) {
    ControllerRig rig;
    rig.connectOnce();
    rig.service->holdStore.emplace(false);
    auto hold = *rig.service->holdStore;

    BackgroundRenewal renewal;
    auto renewalTask = renewal.run(*rig.controller, rig.profile(), 1);
    ASSERT_TRUE(spinUntil([&] { return rig.service->stored.size() == 2; }));

    // A disconnect does not queue behind the renewal.
    runTask(rig.controller->disconnect());
    EXPECT_FALSE(renewal.done);

    bool removed = false;
    auto removal = [&]() -> QCoro::Task<void> {
        co_await rig.controller->disconnectAndRemoveConfiguration();
        removed = true;
    };
    auto removalTask = removal();
    const auto saves = rig.managers.saves.size();
    EXPECT_FALSE(spinUntil([&] { return removed; }, std::chrono::milliseconds(50)));
    EXPECT_EQ(rig.managers.saves.size(), saves);

    hold.resolve(true);
    ASSERT_TRUE(spinUntil([&] { return removed && renewal.done; }));
    // The renewal found the raised generation: not applied, and no reload was asked for.
    EXPECT_FALSE(renewal.applied);
    EXPECT_EQ(rig.session->messages, std::vector<TunnelMessage::Kind>{TunnelMessage::Kind::Probe});
    EXPECT_EQ(savedConfigId(rig.managers), std::nullopt);
}

TEST(SystemTunnelStatus, TheSessionsStatusAsTheDomainSeesIt) {
    ControllerRig rig;
    const Date since = rig.clock.now() - std::chrono::minutes(3);
    struct Case {
        Status status;
        std::optional<Date> connectedDate;
        VPNStatus expected;
    };
    const std::vector<Case> cases{
        {Status::Disconnected, {}, VPNStatus::disconnected()},
        {Status::Connecting, {}, VPNStatus::connecting()},
        {Status::Connected, since, VPNStatus::connected(since)},
        {Status::Connected, {}, VPNStatus::connected(rig.clock.now())},
        {Status::Reasserting, {}, VPNStatus::reasserting()},
        {Status::Disconnecting, {}, VPNStatus::disconnecting()},
        {Status::Invalid, {}, VPNStatus::invalid()},
        {static_cast<Status>(9), {}, VPNStatus::invalid()},
    };
    rig.managers.install();
    for (const auto& c : cases) {
        rig.session->idle = c.status;
        rig.session->connected = c.connectedDate;
        EXPECT_EQ(runTask(rig.controller->currentStatus()), c.expected);
    }
}

TEST(SystemTunnelStatus, NoConfigurationOrOneThatCannotBeLoadedReadsInvalid) {
    ControllerRig rig;
    EXPECT_EQ(runTask(rig.controller->currentStatus()), VPNStatus::invalid());
    rig.managers.loadFails = true;
    EXPECT_EQ(runTask(rig.controller->currentStatus()), VPNStatus::invalid());
    EXPECT_FALSE(runTask(rig.controller->lastDisconnectReason()));
}

TEST(SystemTunnelStatus, TheLastDisconnectErrorIsReadAsAReason) {
    ControllerRig rig;
    rig.managers.install();
    EXPECT_FALSE(runTask(rig.controller->lastDisconnectReason()));

    rig.session->disconnectError = TunnelSystemError{"NEVPNConnectionErrorDomain", 1, "连接已断开", nullptr}.wrapping(
        TunnelSystemError{"NSPOSIXErrorDomain", 54, "服务器断开了连接", nullptr});
    EXPECT_EQ(runTask(rig.controller->lastDisconnectReason()), TunnelDisconnectReason::other("服务器断开了连接"));
}

TEST(SystemTunnelStatus, TheSummaryCountsDownOnTheServerClockIntoTheNegative) {
    ControllerRig rig;
    rig.connectOnce();
    rig.clock.advance(std::chrono::hours(1) + std::chrono::minutes(1));

    const auto summary = runTask(rig.controller->activeTunnelSummary());
    ASSERT_TRUE(summary);
    EXPECT_NEAR(summary->remainingSeconds, -60.5, 0.01);  // the probe took half a second too
}

// After a restart the controller holds no record of the tunnel that runs: the
// tunnel program's word is all that is known of it, its owner among it, and a
// tunnel of another account or of none is brought down.
TEST(SystemTunnelStatus, ATunnelFromBeforeTheLaunchIsKnownByWhatTheProgramReports) {
    using Runtime = TunnelRuntimeStatus;
    const auto statusReply = [](Runtime runtime) {
        return reply(TunnelMessageResponse{TunnelMessageResponse::Status{std::move(runtime)}});
    };
    struct Case {
        const char* name;
        Status status;
        std::optional<ScriptedReply> answer;         // none: no message is sent
        std::optional<std::string> reportedAccount;  // checked when a summary is expected
        bool summarised;
        bool broughtDown;  // by a reconcile for "u1"
    };
    ManualClock epoch;
    const Date expires = epoch.now() + std::chrono::hours(2);
    const std::vector<Case> cases{
        {"the signed-in account's", Status::Connected, statusReply({"xray", true, "n9", "东京", {}, "u1", expires}),
         "u1", true, false},
        {"another account's", Status::Connected, statusReply({"xray", true, "n9", "东京", {}, "u2", expires}), "u2",
         true, true},
        {"nobody's", Status::Connected, statusReply({"xray", true, "n9", "东京", {}, {}, expires}), std::nullopt, true,
         true},
        {"no node named", Status::Connected, statusReply({"xray", false, {}, {}, {}, {}, {}}), {}, false, false},
        {"a failure", Status::Connected, reply(TunnelMessageResponse::failure("隧道未运行")), {}, false, false},
        {"no answer", Status::Connected, silence(), {}, false, false},
        {"not connected", Status::Disconnected, std::nullopt, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.managers.install();
        rig.session->idle = c.status;
        if (c.answer) rig.session->replies = {*c.answer};
        const Date asked = rig.clock.now();

        const auto summary = runTask(rig.controller->activeTunnelSummary());
        EXPECT_EQ(rig.session->messages.size(), c.answer ? 1u : 0u);
        if (c.answer) EXPECT_EQ(rig.session->messages[0], TunnelMessage::Kind::Status);
        ASSERT_EQ(summary.has_value(), c.summarised);
        if (summary) {
            EXPECT_EQ(summary->nodeId, "n9");
            EXPECT_EQ(summary->accountId, c.reportedAccount);
            EXPECT_EQ(summary->generation, 0);
            // Nothing tells where its exit IP is looked up.
            EXPECT_EQ(summary->exitIPTarget(), ExitIPTarget::hidden());
            const double left = std::chrono::duration<double>(expires - asked).count();
            EXPECT_NEAR(summary->remainingSeconds, left - 0.1, 0.01);  // the answer took a tenth of a second
        }

        rig.session->replies.clear();
        if (c.answer) rig.session->replies = {*c.answer};
        EXPECT_EQ(runTask(ReconcileTunnelAccountUseCase(*rig.controller)("u1")), c.broughtDown);
        EXPECT_EQ(rig.session->stops.size(), c.broughtDown ? 1u : 0u);
    }
}

TEST(SystemTunnelStatus, TheStreamStartsWithTheStatusNowThenFollowsTheConfigurationsTunnel) {
    ControllerRig rig;
    rig.managers.install();
    auto stream = rig.controller->statusStream();

    EXPECT_EQ(runTask(stream.next()), VPNStatus::disconnected());
    ASSERT_TRUE(spinUntil([&] { return rig.session->updates.size() == 1; }));
    rig.session->idle = Status::Connecting;
    rig.session->updates[0].yield({Status::Connecting, {}});
    EXPECT_EQ(runTask(stream.next()), VPNStatus::connecting());
    // Every report is passed on, also one that changes nothing.
    rig.session->updates[0].yield({Status::Connecting, {}});
    EXPECT_EQ(runTask(stream.next()), VPNStatus::connecting());

    stream.cancel();
    EXPECT_TRUE(spinUntil([&] { return rig.session->updates[0].isTerminated(); }));
}

TEST(SystemTunnelStatus, TheStreamWaitsForAConfigurationThatDoesNotExistYet) {
    ControllerRig rig;
    auto stream = rig.controller->statusStream();
    EXPECT_EQ(runTask(stream.next()), VPNStatus::invalid());

    // It looks again after a pause on the controller's sleeper (which moves the clock itself).
    rig.managers.install();
    ASSERT_TRUE(spinUntil([&] { return rig.session->updates.size() == 1; }));
    rig.session->idle = Status::Connected;
    rig.session->updates[0].yield({Status::Connected, {}});
    EXPECT_EQ(runTask(stream.next()), VPNStatus::connected(rig.clock.now()));
    stream.cancel();
}

TEST(SystemTunnelController, TheStartUpLineNamesTheCarriedProgramItsServiceAndTheIdentityCheck) {
    const EmbeddedTunnelProgram withService{"com.veltrasso.tunnel", {"87", "1.4.2"}, "qiv-tunnel-config"};
    const EmbeddedTunnelProgram withoutService{"com.veltrasso.tunnel", {"87", "1.4.2"}, std::nullopt};
    struct Case {
        std::optional<EmbeddedTunnelProgram> embedded;
        bool signedBuild;
        std::string line;
    };
    const std::vector<Case> cases{
        {withService, true, "隧道控制：内嵌扩展 1.4.2(87)，配置服务 qiv-tunnel-config，服务端签名要求 已设置"},
        {withService, false,
         "隧道控制：内嵌扩展 1.4.2(87)，配置服务 qiv-tunnel-config，服务端签名要求 无（App 未签名）"},
        {withoutService, true, "隧道控制：内嵌扩展 1.4.2(87)，配置服务 无，服务端签名要求 已设置"},
        {std::nullopt, false, "隧道控制：内嵌扩展 未找到，配置服务 无，服务端签名要求 无（App 未签名）"},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemTunnelController::setupLine(c.embedded, c.signedBuild), c.line);
}

TEST(SystemTunnelController, AFreshControllerHasNoTunnelToReportAndStartsAtGenerationZero) {
    ControllerRig rig;
    EXPECT_EQ(rig.controller->generation(), 0);
    EXPECT_FALSE(runTask(rig.controller->activeTunnelSummary()));
}

TEST(SystemTunnelController, PlatformFailuresReachTheDomainThroughOneMapping) {
    const auto map = [](auto failure) { return SystemTunnelController::mapError(std::make_exception_ptr(failure)); };
    EXPECT_EQ(map(DomainError::network()), DomainError::network());
    EXPECT_EQ(map(TunnelManagerError(5, "denied")), DomainError::vpnPermissionDenied());
    EXPECT_EQ(map(TunnelManagerError(7, "另一个错误")), DomainError::vpnConfigurationFailed("另一个错误"));
}

}  // namespace
}  // namespace qiv
