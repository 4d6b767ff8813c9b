#include "VPNFeature/tests/SpeedtestModelFixture.h"
#include "VPNFeature/tests/VPNModelFixture.h"

namespace qiv::test {
namespace {

// The VPN model's share of the speed test: it builds one over the VPN
// services' clock, gives it the line, interrupts it when the phase changes
// and resets it on sign-out.
struct VPNHomeModelSpeedtest : VPNModelFixture {
    std::shared_ptr<ScriptedSpeedtestRepository> repository = std::make_shared<ScriptedSpeedtestRepository>(clock);
    std::shared_ptr<ScriptedSpeedtestPinger> pinger = std::make_shared<ScriptedSpeedtestPinger>(clock);
    std::shared_ptr<ScriptedSpeedtestTransport> transport = std::make_shared<ScriptedSpeedtestTransport>(clock);
    std::shared_ptr<InMemorySpeedtestHistoryStore> store = std::make_shared<InMemorySpeedtestHistoryStore>(
        std::vector{SpeedtestHistoryEntry{dateFromUnixMilliseconds(1'000'000), "A"}});

    VPNHomeModelSpeedtest() {
        repository->fallback = speedtestModelPlan(1);
        pinger->roundTrips["a"] = 50ms;
        transport->downloadScript.steps = {{1s, 1'250'000}, {2s, 2'500'000}};
        speedtestServices = SpeedtestServices{
            repository, std::make_shared<SpeedtestRunner>(SpeedtestServerSelector(pinger), transport), store, {}, {},
        };
    }

    ~VPNHomeModelSpeedtest() override {
        if (model && model->speedtest()) model->speedtest()->reset(false);
        advance(5s);
    }

    SpeedtestModel& speedtest() { return *model->speedtest(); }
};

TEST_F(VPNHomeModelSpeedtest, NoSpeedTestWithoutItsServices) {
    speedtestServices.reset();
    build();
    EXPECT_EQ(model->speedtest(), nullptr);
}

TEST_F(VPNHomeModelSpeedtest, TheLineFollowsTheConnection) {
    build();
    settle();
    EXPECT_EQ(speedtest().context(), SpeedtestContext::disconnected());
    EXPECT_EQ(speedtest().now(), clock.now());
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    ASSERT_EQ(state().phase, VPNConnectionPhase::connected());
    const SpeedtestContext context = speedtest().context();
    EXPECT_TRUE(context.viaVPN);
    // The scope decides the routing mode while no profile says it.
    EXPECT_EQ(context.routingMode, "rule");
    EXPECT_EQ(context.profile, places().profile);
    (void)speedtestModelBegin(speedtest().start());
    advance(2s);
    ASSERT_EQ(repository->calls.size(), 1u);
    EXPECT_EQ(repository->calls[0].routingMode, "rule");
}

TEST_F(VPNHomeModelSpeedtest, APhaseChangeInterruptsARunningTest) {
    build();
    settle();
    (void)speedtestModelBegin(speedtest().start());
    advance(1500ms);
    ASSERT_EQ(speedtest().state().phase, SpeedtestPhase::Running);
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    EXPECT_EQ(speedtest().state().phase, SpeedtestPhase::Interrupted);
    EXPECT_EQ(speedtest().state().message, QStringLiteral("网络发生变化，测速已中断"));
    // A report of the same phase is no change.
    (void)speedtestModelBegin(speedtest().start());
    advance(500ms);
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    EXPECT_EQ(speedtest().state().phase, SpeedtestPhase::Running);
}

TEST_F(VPNHomeModelSpeedtest, SignOutResetsAndADeletedAccountEmptiesTheHistory) {
    build();
    (void)speedtestModelBegin(speedtest().appear());
    settle();
    ASSERT_EQ(speedtest().state().history.size(), 1u);
    (void)speedtestModelBegin(speedtest().start());
    advance(1500ms);
    ASSERT_EQ(speedtest().state().phase, SpeedtestPhase::Running);
    model->resetForSignOut(false);
    EXPECT_EQ(speedtest().state().phase, SpeedtestPhase::Idle);
    EXPECT_EQ(speedtest().state().message, std::nullopt);
    EXPECT_TRUE(speedtest().state().serverOptions.empty());
    EXPECT_EQ(speedtest().state().history.size(), 1u);
    model->resetForSignOut(true);
    settle();
    EXPECT_TRUE(speedtest().state().history.empty());
    EXPECT_TRUE(store->stored().empty());
    speedtest().disappear();
}

}  // namespace
}  // namespace qiv::test
