#include "DomainKit/VPN/ConnectVPNUseCase.h"

#include "VPNFakes.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;

struct ConnectFixture : ::testing::Test {
    ManualClock clock;
    FakeAccountRepository account{clock};
    FakeNodeRepository nodes{clock};
    FakeVPNController controller{clock};
    FakeProber prober;
    FakeTelemetry telemetry;
    FakePinnedScopeCache cache;
    FakeInteraction interaction{clock};
    ConnectVPNUseCase connect{account, nodes, controller, prober, telemetry, &cache, 60, clock, clock};

    std::shared_ptr<Started<TunnelProfile>> run(bool forceAuto = false, CancelToken token = {}) {
        auto started = start(connect("user", forceAuto, &interaction, std::move(token)));
        advanceUntilDone(clock, *started);
        return started;
    }

    std::vector<ConnectStage::Kind> stageKinds() const {
        std::vector<ConnectStage::Kind> kinds;
        for (const ConnectStage& stage : interaction.stages) kinds.push_back(stage.kind());
        return kinds;
    }

    void pinNode(std::string nodeId) { nodes.pinAnswer = PinnedScope{PinScope::Node, std::move(nodeId), {}, {}}; }
    void pinCountry() { nodes.pinAnswer = PinnedScope{PinScope::Country, {}, "JP", {}}; }
};

using ConnectVPNUseCaseKind = ConnectStage::Kind;

TEST_F(ConnectFixture, AutomaticConnectSendsHintsAndReportsTheNode) {
    nodes.profiles = {profileFor("n2")};
    auto started = run();
    ASSERT_TRUE(started->done);
    ASSERT_TRUE(started->value) << (domainErrorOf(*started) ? domainErrorOf(*started)->code() : "");
    EXPECT_EQ(started->value->node.nodeId, "n2");
    ASSERT_EQ(nodes.profileRequests.size(), 1u);
    EXPECT_EQ(nodes.profileRequests[0].first, TunnelRequest::automatic({}, prober.hints));
    EXPECT_EQ(nodes.profileRequests[0].second, "u1");
    EXPECT_EQ(stageKinds(), (std::vector<ConnectVPNUseCaseKind>{ConnectVPNUseCaseKind::Preparing,
                                                                ConnectVPNUseCaseKind::NodeAssigned}));
    EXPECT_EQ(interaction.stages[0].t0(), clock.now());
    EXPECT_EQ(interaction.stages[1].node()->nodeId, "n2");
    ASSERT_EQ(telemetry.events.size(), 2u);
    EXPECT_EQ(telemetry.events[1].type, TelemetryEvent::EventType::VpnConnectSuccess);
    // The tunnel gets the rest of the budget.
    ASSERT_EQ(controller.timeLimits.size(), 1u);
    EXPECT_EQ(controller.timeLimits[0], std::chrono::duration_cast<Nanoseconds>(60s));
}

// The backend's profile names no account: the tunnel gets the one it was asked for,
// on every attempt, and so does the caller.
TEST_F(ConnectFixture, TheProfileCarriesTheAccountItWasAskedFor) {
    nodes.profiles = {profileFor("n1"), profileFor("n2")};
    controller.connectOutcomes = {DomainError::tunnelConnectFailed("探测失败"), std::nullopt};
    auto started = run();
    ASSERT_TRUE(started->value);
    EXPECT_EQ(started->value->accountId, "u1");
    EXPECT_EQ(controller.connectedAccounts, (std::vector<std::optional<std::string>>{"u1", "u1"}));
}

TEST_F(ConnectFixture, WithoutProbeTargetsTheRequestGoesWithoutHints) {
    nodes.probeTargetsError = DomainError::network();
    nodes.profiles = {profileFor("a")};
    auto started = run();
    ASSERT_TRUE(started->value);
    EXPECT_EQ(prober.probes, 0);
    ASSERT_EQ(nodes.profileRequests.size(), 1u);
    EXPECT_EQ(nodes.profileRequests[0].first, TunnelRequest::automatic());
}

TEST_F(ConnectFixture, FailoverExcludesEachFailedNodeAtMostTwice) {
    const DomainError failed = DomainError::tunnelConnectFailed("x");
    struct Case {
        int failures;
        bool succeeds;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        interaction.stages.clear();
        nodes.profileRequests.clear();
        nodes.profiles = {profileFor("a"), profileFor("b"), profileFor("c")};
        controller.connectOutcomes.clear();
        for (int i = 0; i < c.failures; ++i) controller.connectOutcomes.push_back(failed);
        auto started = run();
        ASSERT_TRUE(started->done);
        if (c.succeeds) {
            ASSERT_TRUE(started->value);
            EXPECT_EQ(started->value->node.nodeId, std::string(1, static_cast<char>('a' + c.failures)));
        } else {
            EXPECT_EQ(domainErrorOf(*started), failed);
        }
        const std::vector<std::vector<std::string>> expectedExcluded = {{}, {"a"}, {"a", "b"}};
        const std::size_t requests = static_cast<std::size_t>(std::min(c.failures + 1, 3));
        ASSERT_EQ(nodes.profileRequests.size(), requests);
        for (std::size_t i = 0; i < requests; ++i) {
            EXPECT_EQ(nodes.profileRequests[i].first.excludeNodeIds, expectedExcluded[i]);
            for (const LatencyHint& hint : nodes.profileRequests[i].first.latencyHints) {
                EXPECT_EQ(std::count(expectedExcluded[i].begin(), expectedExcluded[i].end(), hint.nodeId), 0)
                    << "hint for an excluded node";
            }
        }
        std::vector<ConnectVPNUseCaseKind> expectedStages{ConnectVPNUseCaseKind::Preparing,
                                                          ConnectVPNUseCaseKind::NodeAssigned};
        int retry = 0;
        for (std::size_t i = 1; i < requests; ++i) {
            expectedStages.push_back(ConnectVPNUseCaseKind::Retrying);
            expectedStages.push_back(ConnectVPNUseCaseKind::NodeAssigned);
        }
        EXPECT_EQ(stageKinds(), expectedStages);
        for (const ConnectStage& stage : interaction.stages) {
            if (stage.kind() != ConnectVPNUseCaseKind::Retrying) continue;
            ++retry;
            EXPECT_EQ(stage.attempt(), retry);
            EXPECT_EQ(stage.maxAttempts(), 2);
        }
    }
    EXPECT_EQ(prober.probes, 3);  // once per connect, not per retry
}

TEST_F(ConnectFixture, OnlyATunnelStartFailureLeadsToFailover) {
    const DomainError cases[] = {DomainError::vpnConfigurationFailed("x"), DomainError::network(),
                                 DomainError::vpnPermissionDenied()};
    for (const DomainError& error : cases) {
        nodes.profileRequests.clear();
        nodes.profiles = {profileFor("a"), profileFor("b")};
        controller.connectOutcomes = {error};
        auto started = run();
        EXPECT_EQ(domainErrorOf(*started), error) << error.code();
        EXPECT_EQ(nodes.profileRequests.size(), 1u) << error.code();
    }
}

TEST_F(ConnectFixture, PinnedStartFailureIsUnreachableWithoutFailover) {
    pinNode("p1");
    nodes.profiles = {profileFor("p1", TunnelMode::Pinned), profileFor("b")};
    controller.connectOutcomes = {DomainError::tunnelConnectFailed("x")};
    auto started = run();
    EXPECT_EQ(domainErrorOf(*started), DomainError::pinnedNodeUnreachable());
    ASSERT_EQ(nodes.profileRequests.size(), 1u);
    EXPECT_EQ(nodes.profileRequests[0].first, TunnelRequest::pinned());
    EXPECT_EQ(prober.probes, 0);
    EXPECT_EQ(stageKinds(), (std::vector<ConnectVPNUseCaseKind>{ConnectVPNUseCaseKind::Preparing,
                                                                ConnectVPNUseCaseKind::NodeAssigned}));
}

TEST_F(ConnectFixture, PinnedRequestErrorsOtherThanNoPinnedNodeEndTheConnectUnchanged) {
    pinCountry();
    const DomainError cases[] = {DomainError::pinnedNodeUnavailable(), DomainError::network(),
                                 DomainError::sessionChanged()};
    for (const DomainError& error : cases) {
        nodes.profileRequests.clear();
        nodes.profiles = {std::make_exception_ptr(error), profileFor("b")};
        auto started = run();
        EXPECT_EQ(domainErrorOf(*started), error) << error.code();
        EXPECT_EQ(nodes.profileRequests.size(), 1u);
    }
}

TEST_F(ConnectFixture, NoPinnedNodeFallsBackToAutomaticOnceWithTheAccountLoadedAgain) {
    pinCountry();
    account.uids = {"u1", "u2"};
    nodes.profiles = {std::make_exception_ptr(DomainError::noPinnedNode()), profileFor("a")};
    auto started = run();
    ASSERT_TRUE(started->value);
    EXPECT_EQ(account.calls, 2);
    ASSERT_EQ(nodes.profileRequests.size(), 2u);
    EXPECT_EQ(nodes.profileRequests[0].first, TunnelRequest::pinned());
    EXPECT_EQ(nodes.profileRequests[1].first, TunnelRequest::automatic({}, prober.hints));
    EXPECT_EQ(nodes.profileRequests[1].second, "u2");

    // Only once: a second noPinnedNode (now from an automatic request) ends the connect.
    nodes.profileRequests.clear();
    nodes.profiles = {std::make_exception_ptr(DomainError::noPinnedNode()),
                      std::make_exception_ptr(DomainError::noPinnedNode()), profileFor("a")};
    started = run();
    EXPECT_EQ(domainErrorOf(*started), DomainError::noPinnedNode());
    EXPECT_EQ(nodes.profileRequests.size(), 2u);
}

TEST_F(ConnectFixture, ForceAutoIgnoresThePin) {
    pinNode("p1");
    nodes.profiles = {profileFor("a")};
    auto started = run(true);
    ASSERT_TRUE(started->value);
    EXPECT_EQ(nodes.pinFetches, 0);
    EXPECT_EQ(nodes.profileRequests[0].first.mode, TunnelMode::Auto);
}

TEST_F(ConnectFixture, ResolverErrorEndsTheConnect) {
    nodes.pinAnswer = std::make_exception_ptr(DomainError::unauthenticated());
    auto started = run();
    EXPECT_EQ(domainErrorOf(*started), DomainError::unauthenticated());
    EXPECT_TRUE(nodes.profileRequests.empty());
}

TEST_F(ConnectFixture, BudgetPausesWhileTheUserAnswers) {
    controller.permission = false;
    interaction.answerAfter = 50s;
    controller.permissionDialog = 30s;
    controller.connectDelay = 40s;
    nodes.profiles = {profileFor("a")};
    const Date began = clock.now();
    auto started = run();
    // 120 s passed, but only the 40 s of the tunnel start count.
    ASSERT_TRUE(started->value) << (domainErrorOf(*started) ? domainErrorOf(*started)->code() : "");
    EXPECT_EQ(stageKinds(),
              (std::vector<ConnectVPNUseCaseKind>{ConnectVPNUseCaseKind::Preparing, ConnectVPNUseCaseKind::AwaitingUser,
                                                  ConnectVPNUseCaseKind::AwaitingUser, ConnectVPNUseCaseKind::Preparing,
                                                  ConnectVPNUseCaseKind::NodeAssigned}));
    EXPECT_EQ(interaction.stages[1].userStep(), ConnectUserStep::PermissionPrompt);
    EXPECT_EQ(interaction.stages[2].userStep(), ConnectUserStep::SystemPermission);
    // Preparing again once the system's step has ended, from when the budget runs again.
    EXPECT_EQ(interaction.stages[3].t0(), began + 80s);
    EXPECT_EQ(controller.permissionRequests, 1);
}

TEST_F(ConnectFixture, BudgetExpiryIsATimeoutFailure) {
    struct Case {
        const char* name;
        Nanoseconds profileDelay;
        Nanoseconds connectDelay;
    };
    const Case cases[] = {{"tunnel start", 0s, 61s}, {"profile request", 61s, 0s}, {"both together", 30s, 31s}};
    for (const Case& c : cases) {
        nodes.profiles = {profileFor("a")};
        nodes.profileDelay = c.profileDelay;
        controller.connectDelay = c.connectDelay;
        const Nanoseconds began = clock.uptime();
        auto started = run();
        EXPECT_EQ(domainErrorOf(*started), DomainError::vpnConfigurationFailed(DomainError::connectTimeoutDetail))
            << c.name;
        EXPECT_LE(clock.uptime() - began, std::chrono::duration_cast<Nanoseconds>(61s)) << c.name;
        spinUntil([&] { return clock.pendingSleepers() == 0; }, std::chrono::milliseconds(200));
        EXPECT_EQ(clock.pendingSleepers(), 0u) << c.name << ": the timed-out operation was not stopped";
    }
}

TEST_F(ConnectFixture, PromptAnsweredNoIsACancellation) {
    controller.permission = false;
    interaction.answer = false;
    auto started = run();
    EXPECT_TRUE(wasCancelled(*started));
    EXPECT_FALSE(domainErrorOf(*started));
    EXPECT_EQ(controller.permissionRequests, 0);
    // A cancellation is not recorded as a failed connect.
    for (const TelemetryEvent& event : telemetry.events)
        EXPECT_NE(event.type, TelemetryEvent::EventType::VpnConnectFail);
}

TEST_F(ConnectFixture, PermissionDeniedIsADomainError) {
    controller.permission = false;
    controller.permissionError = DomainError::vpnPermissionDenied();
    auto started = run();
    EXPECT_EQ(domainErrorOf(*started), DomainError::vpnPermissionDenied());
    // The step did not end in a grant: no preparing after it.
    EXPECT_EQ(stageKinds(),
              (std::vector<ConnectVPNUseCaseKind>{ConnectVPNUseCaseKind::Preparing, ConnectVPNUseCaseKind::AwaitingUser,
                                                  ConnectVPNUseCaseKind::AwaitingUser}));
}

// Cancelled while each await is pending: always CancelledError, never a DomainError.
TEST_F(ConnectFixture, CancellationAtEachAwaitIsACancellation) {
    enum class At { AccountProfile, Pin, Prompt, SystemDialog, TunnelProfile, TunnelStart };
    for (const At at :
         {At::AccountProfile, At::Pin, At::Prompt, At::SystemDialog, At::TunnelProfile, At::TunnelStart}) {
        account.delay = at == At::AccountProfile ? 10s : 0s;
        nodes.pinDelay = at == At::Pin ? 10s : 0s;
        controller.permission = !(at == At::Prompt || at == At::SystemDialog);
        interaction.answerAfter = at == At::Prompt ? 10s : 0s;
        controller.permissionDialog = at == At::SystemDialog ? 10s : 0s;
        nodes.profileDelay = at == At::TunnelProfile ? 10s : 0s;
        controller.connectDelay = at == At::TunnelStart ? 10s : 0s;
        nodes.profiles = {profileFor("a")};
        controller.connectOutcomes.clear();
        const std::size_t eventsBefore = telemetry.events.size();

        CancelSource source;
        auto started = start(connect("user", false, &interaction, source.token()));
        ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() >= 1; })) << static_cast<int>(at);
        clock.advance(5s);
        source.cancel();
        ASSERT_TRUE(spinUntil([&] { return started->done; })) << static_cast<int>(at);
        EXPECT_TRUE(wasCancelled(*started)) << static_cast<int>(at);
        EXPECT_FALSE(domainErrorOf(*started)) << static_cast<int>(at);
        for (std::size_t i = eventsBefore; i < telemetry.events.size(); ++i) {
            EXPECT_NE(telemetry.events[i].type, TelemetryEvent::EventType::VpnConnectFail);
        }
        clock.advance(60s);
    }
}

TEST_F(ConnectFixture, FailureOutsideTheDomainBecomesUnknown) {
    nodes.profiles = {std::make_exception_ptr(std::runtime_error("boom"))};
    auto started = run();
    const auto error = domainErrorOf(*started);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), DomainError::Kind::Unknown);
    EXPECT_EQ(telemetry.events.back().type, TelemetryEvent::EventType::VpnConnectFail);
}

}  // namespace
}  // namespace qiv
