#include "DomainKit/VPN/TunnelRenewalScheduler.h"

#include "VPNFakes.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;
using Decision = TunnelRenewalScheduler::Decision;

ActiveTunnelSummary running(double remainingSeconds, std::int64_t generation = 4, std::string accountId = "u1") {
    ActiveTunnelSummary summary;
    summary.nodeId = "n1";
    summary.remainingSeconds = remainingSeconds;
    summary.generation = generation;
    summary.accountId = std::move(accountId);
    return summary;
}

TEST(TunnelRenewalScheduler, DecidesFromTheStatusTheTimeLeftAndTheSettledGeneration) {
    const Nanoseconds check = TunnelRenewalScheduler::checkInterval;
    const VPNStatus connected = VPNStatus::connected(Date{});
    struct Case {
        const char* name;
        VPNStatus status;
        std::optional<ActiveTunnelSummary> summary;
        std::optional<std::int64_t> settled;
        Decision expected;
    };
    const Case cases[] = {
        {"not connected", VPNStatus::reasserting(), running(10), std::nullopt, {false, check}},
        {"no summary", connected, std::nullopt, std::nullopt, {false, check}},
        {"far off: looks again after the check interval", connected, running(7200), std::nullopt, {false, check}},
        {"wakes when the threshold is crossed", connected, running(3700), std::nullopt, {false, 100s}},
        {"exactly an hour left", connected, running(3600), std::nullopt, {false, Nanoseconds::zero()}},
        {"less than an hour left", connected, running(3599.5), std::nullopt, {true, Nanoseconds::zero()}},
        {"already expired", connected, running(-30), std::nullopt, {true, Nanoseconds::zero()}},
        {"this generation was refused", connected, running(100, 4), 4, {false, check}},
        {"an earlier generation was refused", connected, running(100, 5), 4, {true, Nanoseconds::zero()}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TunnelRenewalScheduler::decide(c.status, c.summary, c.settled), c.expected) << c.name;
    }
}

struct SchedulerFixture : ::testing::Test {
    ManualClock clock;
    FakeAccountRepository account{clock};
    FakeNodeRepository nodes{clock};
    FakeVPNController controller{clock};
    RenewTunnelProfileUseCase renew{account, nodes, controller};
    TunnelRenewalScheduler scheduler{renew, controller, clock};

    SchedulerFixture() {
        controller.status = VPNStatus::connected(Date{});
        controller.runningGeneration = 4;
    }
    ~SchedulerFixture() override {
        runTask(scheduler.stop());
        EXPECT_EQ(clock.pendingSleepers(), 0u);
    }

    // Moves the clock on and lets the loop look, until it sleeps again.
    void pass(Nanoseconds by) {
        clock.advance(by);
        ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    }
    void begin() {
        scheduler.start();
        ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    }
};

TEST_F(SchedulerFixture, RenewsOnceLessThanAnHourIsLeftAskingAsTheRunningProfileWas) {
    controller.summary = running(3700);
    controller.summary->matchMode = TunnelMode::Pinned;
    nodes.profiles = {profileFor("n1", TunnelMode::Pinned)};
    begin();
    EXPECT_TRUE(nodes.profileRequests.empty());

    // The loop sleeps until the threshold: 100 s.
    controller.summary->remainingSeconds = 3601;
    pass(99s);
    EXPECT_TRUE(nodes.profileRequests.empty());
    controller.summary->remainingSeconds = 3599;
    pass(1s);
    ASSERT_EQ(nodes.profileRequests.size(), 1u);
    EXPECT_EQ(nodes.profileRequests[0], std::make_pair(TunnelRequest::pinned(), std::string("u1")));
    EXPECT_EQ(controller.updates, (std::vector<std::pair<std::string, std::int64_t>>{{"n1", 4}}));

    // The renewed profile runs for hours: nothing more.
    controller.summary->remainingSeconds = 7200;
    pass(TunnelRenewalScheduler::checkInterval);
    pass(TunnelRenewalScheduler::checkInterval);
    EXPECT_EQ(nodes.profileRequests.size(), 1u);
}

// A refusal (here: the backend moved the tunnel to another node) is final for
// that tunnel generation; the next connect's generation is renewed again.
TEST_F(SchedulerFixture, ARefusedGenerationIsNotTriedAgainButTheNextOneIs) {
    controller.summary = running(1200);
    nodes.profiles = {profileFor("n2"), profileFor("n1")};
    begin();
    ASSERT_EQ(nodes.profileRequests.size(), 1u);
    EXPECT_TRUE(controller.updates.empty());

    for (int i = 0; i < 3; ++i) pass(TunnelRenewalScheduler::checkInterval);
    EXPECT_EQ(nodes.profileRequests.size(), 1u);

    controller.summary = running(1200, 5);
    controller.runningGeneration = 5;
    pass(TunnelRenewalScheduler::checkInterval);
    EXPECT_EQ(nodes.profileRequests.size(), 2u);
    EXPECT_EQ(controller.updates, (std::vector<std::pair<std::string, std::int64_t>>{{"n1", 5}}));
}

TEST_F(SchedulerFixture, ATunnelOfAnotherAccountIsNeverAskedFor) {
    controller.summary = running(100, 4, "u2");
    begin();
    for (int i = 0; i < 3; ++i) pass(TunnelRenewalScheduler::checkInterval);
    EXPECT_TRUE(nodes.profileRequests.empty());
    EXPECT_TRUE(controller.updates.empty());
}

TEST_F(SchedulerFixture, AFailedRequestIsTriedAgainAfterTheRetryInterval) {
    controller.summary = running(600);
    nodes.profiles = {std::make_exception_ptr(DomainError::network()), profileFor("n1")};
    begin();
    EXPECT_EQ(nodes.profileRequests.size(), 1u);
    pass(TunnelRenewalScheduler::retryInterval - 1s);
    EXPECT_EQ(nodes.profileRequests.size(), 1u);
    pass(1s);
    EXPECT_EQ(nodes.profileRequests.size(), 2u);
    EXPECT_EQ(controller.updates.size(), 1u);
}

TEST_F(SchedulerFixture, NothingIsAskedWhileNoTunnelIsConnected) {
    controller.status = VPNStatus::disconnected();
    controller.summary = running(100);
    begin();
    for (int i = 0; i < 12; ++i) pass(TunnelRenewalScheduler::checkInterval);
    EXPECT_TRUE(nodes.profileRequests.empty());
}

}  // namespace
}  // namespace qiv
