#include "DomainKit/VPN/RenewTunnelProfileUseCase.h"

#include "VPNFakes.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;
using RenewTunnelProfileUseCaseOutcome = RenewTunnelProfileUseCase::Outcome;

struct RenewFixture : ::testing::Test {
    ManualClock clock;
    FakeAccountRepository account{clock};
    FakeNodeRepository nodes{clock};
    FakeVPNController controller{clock};
    RenewTunnelProfileUseCase renew{account, nodes, controller};

    static ActiveTunnelSummary running(std::optional<std::string> accountId, std::int64_t generation) {
        ActiveTunnelSummary summary;
        summary.nodeId = "n1";
        summary.accountId = std::move(accountId);
        summary.generation = generation;
        return summary;
    }
};

TEST_F(RenewFixture, RenewsOnlyForTheSameAccountNodeAndGeneration) {
    struct Case {
        const char* name;
        VPNStatus status;
        std::optional<ActiveTunnelSummary> summary;
        std::string issuedNode;
        std::int64_t runningGeneration;
        RenewTunnelProfileUseCaseOutcome expected;
        bool asked;   // a profile was requested
        bool handed;  // the tunnel was given it
    };
    const Case cases[] = {
        {"renewed", VPNStatus::connected(Date{}), running("u1", 4), "n1", 4, RenewTunnelProfileUseCaseOutcome::Renewed,
         true, true},
        {"generation moved on", VPNStatus::connected(Date{}), running("u1", 4), "n1", 5,
         RenewTunnelProfileUseCaseOutcome::NotApplied, true, true},
        {"another account", VPNStatus::connected(Date{}), running("u2", 4), "n1", 4,
         RenewTunnelProfileUseCaseOutcome::OtherAccount, false, false},
        {"no account", VPNStatus::connected(Date{}), running(std::nullopt, 4), "n1", 4,
         RenewTunnelProfileUseCaseOutcome::OtherAccount, false, false},
        {"another node", VPNStatus::connected(Date{}), running("u1", 4), "n2", 4,
         RenewTunnelProfileUseCaseOutcome::NodeChanged, true, false},
        {"no tunnel", VPNStatus::connected(Date{}), std::nullopt, "n1", 4,
         RenewTunnelProfileUseCaseOutcome::NotConnected, false, false},
        {"reasserting", VPNStatus::reasserting(), running("u1", 4), "n1", 4,
         RenewTunnelProfileUseCaseOutcome::NotConnected, false, false},
    };
    for (const Case& c : cases) {
        nodes.profileRequests.clear();
        controller.updates.clear();
        controller.status = c.status;
        controller.summary = c.summary;
        controller.runningGeneration = c.runningGeneration;
        nodes.profiles = {profileFor(c.issuedNode)};
        EXPECT_EQ(runTask(renew()), c.expected) << c.name;
        EXPECT_EQ(nodes.profileRequests.size(), c.asked ? 1u : 0u) << c.name;
        if (c.asked) EXPECT_EQ(nodes.profileRequests[0].second, "u1") << c.name;
        EXPECT_EQ(controller.updates.size(), c.handed ? 1u : 0u) << c.name;
        if (c.handed) EXPECT_EQ(controller.updates[0].second, 4) << c.name;
    }
}

// The renewed profile names no account of its own: it is the running tunnel's
// account's, which the tunnel checks before it takes it.
TEST_F(RenewFixture, TheRenewedProfileCarriesTheAccountItWasAskedFor) {
    controller.status = VPNStatus::connected(Date{});
    controller.summary = running("u1", 2);
    controller.runningGeneration = 2;
    nodes.profiles = {profileFor("n1")};
    EXPECT_EQ(runTask(renew()), RenewTunnelProfileUseCaseOutcome::Renewed);
    EXPECT_EQ(controller.updatedAccounts, (std::vector<std::optional<std::string>>{"u1"}));
}

// A renewal asks as the running connection was asked: a pinned one stays on its pin.
TEST_F(RenewFixture, AsksTheWayTheRunningProfileWasChosen) {
    const std::pair<TunnelMode, TunnelRequest> cases[] = {
        {TunnelMode::Auto, TunnelRequest::automatic()},
        {TunnelMode::Pinned, TunnelRequest::pinned()},
    };
    for (const auto& [mode, expected] : cases) {
        nodes.profileRequests.clear();
        controller.status = VPNStatus::connected(Date{});
        controller.summary = running("u1", 2);
        controller.summary->matchMode = mode;
        controller.runningGeneration = 2;
        nodes.profiles = {profileFor("n1", mode)};
        EXPECT_EQ(runTask(renew()), RenewTunnelProfileUseCaseOutcome::Renewed);
        ASSERT_EQ(nodes.profileRequests.size(), 1u);
        EXPECT_EQ(nodes.profileRequests[0].first, expected) << toWire(mode);
    }
}

TEST_F(RenewFixture, ARequestFailureIsThrown) {
    controller.status = VPNStatus::connected(Date{});
    controller.summary = running("u1", 1);
    nodes.profiles = {std::make_exception_ptr(DomainError::sessionChanged())};
    EXPECT_THROW(runTask(renew()), DomainError);
    EXPECT_TRUE(controller.updates.empty());
}

TEST(ReconcileTunnelAccount, BringsDownATunnelOfAnotherAccount) {
    ManualClock clock;
    struct Case {
        std::optional<std::string> signedIn;
        std::optional<std::optional<std::string>> tunnelAccount;  // outer none: no tunnel
        bool broughtDown;
    };
    const Case cases[] = {
        {"u1", std::optional<std::string>("u1"), false},
        {"u1", std::optional<std::string>("u2"), true},
        {"u1", std::optional<std::string>(), true},
        {std::nullopt, std::optional<std::string>("u1"), true},
        {"u1", std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        FakeVPNController controller{clock};
        if (c.tunnelAccount) {
            ActiveTunnelSummary summary;
            summary.accountId = *c.tunnelAccount;
            controller.summary = summary;
        }
        ReconcileTunnelAccountUseCase reconcile(controller);
        EXPECT_EQ(runTask(reconcile(c.signedIn)), c.broughtDown);
        EXPECT_EQ(controller.calls == std::vector<std::string>{"disconnect"}, c.broughtDown);
    }
}

}  // namespace
}  // namespace qiv
