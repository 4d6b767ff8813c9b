#include "VPNFeature/tests/VPNModelFixture.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

struct VPNServicesAssembly : VPNModelFixture {};

TEST_F(VPNServicesAssembly, InjectedSleepDrivesTheConnectBudget) {
    auto services =
        VPNServices::assemble(account, nodes, telemetry, prober, tunnel, store, nullptr, nullptr, clock, &clock);
    EXPECT_EQ(services.ownedConnectSleeper, nullptr);
    EXPECT_EQ(services.notifier, nullptr);
    EXPECT_EQ(services.tunnel, &tunnel);
    EXPECT_EQ(services.localStore, &store);
    EXPECT_EQ(services.clock, &clock);
    // The budget is 60 s of the injected clock: a profile that never comes ends the connect then.
    nodes.profileDelay = 3600s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    auto connect = start((*services.connect)("user", false, nullptr, {}));
    advanceUntilDone(clock, *connect, 120s);
    ASSERT_TRUE(connect->done);
    const auto error = domainErrorOf(*connect);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), DomainError::Kind::VpnConfigurationFailed);
    EXPECT_EQ(error->detail(), DomainError::connectTimeoutDetail);
    EXPECT_GE(clock.uptime(), Nanoseconds(60s));
    EXPECT_LT(clock.uptime(), Nanoseconds(62s));
}

TEST_F(VPNServicesAssembly, DefaultSleepIsATimerThatClamps) {
    auto services =
        VPNServices::assemble(account, nodes, telemetry, prober, tunnel, store, &notifier, nullptr, clock, nullptr);
    ASSERT_NE(services.ownedConnectSleeper, nullptr);
    EXPECT_EQ(services.notifier, &notifier);
    // Seconds below zero, NaN and beyond the range never reach a conversion as such.
    EXPECT_EQ(durationFromSeconds(-1), Nanoseconds::zero());
    EXPECT_EQ(durationFromSeconds(std::nan("")), Nanoseconds::zero());
    EXPECT_EQ(durationFromSeconds(1e300), Nanoseconds::max());
    // -1 s returns at once.
    runTask(services.ownedConnectSleeper->sleep(durationFromSeconds(-1)), std::chrono::milliseconds(500));
}

TEST_F(VPNServicesAssembly, WithoutAnInstallationCheckTheModelReadsInstalled) {
    build();
    EXPECT_TRUE(model->connection().isRunningFromInstallLayout());
    auto services = VPNServices::assemble(account, nodes, telemetry, prober, tunnel, store, nullptr, nullptr, clock,
                                          &clock, [] { return false; });
    VPNHomeModel outside(std::move(services));
    EXPECT_FALSE(outside.connection().isRunningFromInstallLayout());
}

TEST(VPNPrompt, IdentitiesAndPresentation) {
    struct Case {
        VPNPrompt prompt;
        const char* id;
        bool inPlace;
    };
    const std::vector<Case> cases{
        {VPNPrompt::pinnedServerProblem("固定的服务器暂不可用"), "pinned:固定的服务器暂不可用", false},
        {VPNPrompt::reconnect(PendingPin{std::nullopt, "自动极速", std::nullopt}), "reconnect:自动极速", false},
        {VPNPrompt::authorizationGuide(), "authorization", false},
        {VPNPrompt::connectionInvalid(), "connection_invalid", true},
        {VPNPrompt::ipProtection(), "ip_protection", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.prompt.id(), QString::fromUtf8(c.id));
        EXPECT_EQ(c.prompt.presentsInPlace(), c.inPlace) << c.id;
        EXPECT_EQ(c.prompt.modalClass(), ShellModalClass::Connection) << c.id;
    }
    EXPECT_NE(VPNPrompt::pinnedServerProblem("a"), VPNPrompt::pinnedServerProblem("b"));
    EXPECT_EQ(VPNPrompt::reconnect(PendingPin{PinTarget{PinScope::Country, "JP"}, "日本", "已固定 日本"}),
              VPNPrompt::reconnect(PendingPin{PinTarget{PinScope::Country, "JP"}, "日本", "已固定 日本"}));
}

}  // namespace
}  // namespace qiv::test
