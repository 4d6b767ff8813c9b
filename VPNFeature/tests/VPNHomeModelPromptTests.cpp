#include "VPNFeature/tests/VPNModelFixture.h"

#include "VPNFeature/Model/HomeConnectInteraction.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;

struct VPNModelPrompts : VPNModelFixture {
    // A connect that stops at the permission guide.
    void connectToTheGuide() {
        build();
        tunnel.permission = false;
        tunnel.permissionDialog = 5s;
        nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
        model->connection().connect(false, "user");
        settle();
        settle();
        ASSERT_EQ(state().prompt, VPNPrompt::authorizationGuide());
        ASSERT_TRUE(model->connection().hasPendingDecision());
        ASSERT_EQ(state().phase, Phase::awaitingUser(ConnectUserStep::PermissionPrompt));
    }
};

TEST_F(VPNModelPrompts, GuideAcceptedStaysUntilThePermissionStepEnds) {
    connectToTheGuide();
    model->connection().answerPrompt(true);
    EXPECT_FALSE(model->connection().hasPendingDecision());
    EXPECT_EQ(state().prompt, VPNPrompt::authorizationGuide());
    settle();
    EXPECT_EQ(state().phase, Phase::awaitingUser(ConnectUserStep::SystemPermission));
    EXPECT_EQ(state().prompt, VPNPrompt::authorizationGuide());
    // The system's dialog ends; the preparing stage after it closes the guide.
    advance(6s);
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(state().phase, Phase::connected());
    EXPECT_EQ(attention, 1);
}

// The handshake stage by stage: the yes resumes the attempt, which reports the
// system's permission step at once; the guide stays until the attempt's own
// next preparing stage, whose time becomes the start time.
TEST_F(VPNModelPrompts, GuideHandshakeStageByStage) {
    connectToTheGuide();
    model->connection().answerPrompt(true);
    const int number = model->connection().attempt();
    const Date late = clock.now() + 2s;
    model->connection().handle(ConnectStage::preparing(late), number - 1);  // another attempt's
    EXPECT_EQ(state().prompt, VPNPrompt::authorizationGuide());
    EXPECT_EQ(state().phase, Phase::awaitingUser(ConnectUserStep::SystemPermission));
    EXPECT_TRUE(model->connection().isAuthorizationInProgress());
    model->connection().handle(ConnectStage::preparing(late), number);
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(state().phase, Phase::preparing());
    EXPECT_EQ(state().connectStartedAt, late);
    EXPECT_FALSE(model->connection().isAuthorizationInProgress());
}

TEST_F(VPNModelPrompts, GuideDeclinedEndsQuietly) {
    connectToTheGuide();
    model->connection().answerPrompt(false);
    advance(1s);
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(state().errorMessage, std::nullopt);
    EXPECT_EQ(state().toastMessage, std::nullopt);
    EXPECT_EQ(state().failureCount, 0);
    EXPECT_TRUE(tunnel.connectedNodes.empty());
}

TEST_F(VPNModelPrompts, DismissingTheGuideByUser) {
    // While the app's own prompt is up: answers no.
    connectToTheGuide();
    model->connection().dismissPromptByUser();
    advance(1s);
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_TRUE(tunnel.calls.empty());

    // While the system's dialog is up: the attempt is disconnected, the
    // guide stays until that ends it.
    connectToTheGuide();
    model->connection().answerPrompt(true);
    settle();
    model->connection().dismissPromptByUser();
    EXPECT_EQ(state().prompt, VPNPrompt::authorizationGuide());
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_EQ(tunnel.calls, (std::vector<std::string>{"requestPermission", "disconnect"}));
    advance(6s);
    EXPECT_TRUE(tunnel.connectedNodes.empty());
}

TEST_F(VPNModelPrompts, AccountOperationCancelsWhilePreparing) {
    connectToTheGuide();
    const int attempt = model->connection().attempt();
    model->connection().cancelPendingConnectionForAccountOperation();
    EXPECT_EQ(model->connection().attempt(), attempt + 1);
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_FALSE(model->connection().hasPendingDecision());
    EXPECT_EQ(state().phase, Phase::idle());
    advance(10s);
    // The cancelled attempt's end changes nothing more.
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_EQ(state().failureCount, 0);
    EXPECT_TRUE(tunnel.connectedNodes.empty());
    // The tunnel itself is not touched.
    EXPECT_TRUE(tunnel.calls.empty());
}

TEST_F(VPNModelPrompts, CancelPathsWhileConnectedDoNothing) {
    build();
    (void)model->start();
    settle();
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    model->connection().cancelPendingConnectionForAccountOperation();
    EXPECT_EQ(model->connection().attempt(), 0);
    EXPECT_FALSE(model->connection().cancelConnectingForTermination());
    settle();
    EXPECT_EQ(state().phase, Phase::connected());
    EXPECT_TRUE(tunnel.calls.empty());
}

TEST_F(VPNModelPrompts, TerminationCancelsARetry) {
    build();
    nodes.profileDelay = 30s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    EXPECT_FALSE(model->connection().cancelConnectingForTermination());
    model->connection().connect(false, "user");
    settle();
    model->connection().handle(ConnectStage::retrying(1, 2), model->connection().attempt());
    EXPECT_EQ(state().phase, Phase::retrying(1));
    EXPECT_TRUE(model->connection().cancelConnectingForTermination());
    settle();
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_EQ(tunnel.calls, std::vector<std::string>{"disconnect"});
}

TEST_F(VPNModelPrompts, QuestionOfAStaleAttemptIsAnsweredNoAndNotShown) {
    build();
    model->connection().showIPProtection();
    const auto shown = state().prompt;
    // An interaction of attempt 0 while the model is at 1.
    nodes.profileDelay = 30s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().connect(false, "user");
    ASSERT_EQ(model->connection().attempt(), 1);
    auto stale = std::make_shared<HomeConnectInteraction>(model->connection(), 0);
    auto answer = std::make_shared<std::optional<bool>>();
    auto ask = [](std::shared_ptr<HomeConnectInteraction> interaction,
                  std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<void> {
        *into = co_await interaction->confirmVPNPermissionPrompt({});
    };
    (void)ask(stale, answer);
    stale->onStage(ConnectStage::retrying(2, 2));
    settle();
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(*answer, false);
    EXPECT_EQ(state().prompt, shown);
    EXPECT_FALSE(model->connection().hasPendingDecision());
    EXPECT_EQ(state().phase, Phase::preparing());
}

TEST_F(VPNModelPrompts, SecondQuestionOfTheAttemptSupersedesTheFirst) {
    build();
    nodes.profileDelay = 30s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().connect(false, "user");
    auto interaction = std::make_shared<HomeConnectInteraction>(model->connection(), model->connection().attempt());
    auto first = std::make_shared<std::optional<bool>>();
    auto second = std::make_shared<std::optional<bool>>();
    auto ask = [](std::shared_ptr<HomeConnectInteraction> i, std::shared_ptr<std::optional<bool>> into)
        -> QCoro::Task<void> { *into = co_await i->confirmVPNPermissionPrompt({}); };
    (void)ask(interaction, first);
    (void)ask(interaction, second);
    settle();
    EXPECT_EQ(*first, false);
    EXPECT_FALSE(second->has_value());
    EXPECT_TRUE(model->connection().hasPendingDecision());
    model->connection().answerPrompt(true);
    settle();
    EXPECT_EQ(*second, true);
    // Answered once: a second answer finds no question.
    model->connection().answerPrompt(false);
    EXPECT_EQ(*second, true);
}

TEST_F(VPNModelPrompts, ModelGoneAnswersNo) {
    connectToTheGuide();
    auto interaction = std::make_shared<HomeConnectInteraction>(model->connection(), model->connection().attempt());
    auto answer = std::make_shared<std::optional<bool>>();
    auto ask = [](std::shared_ptr<HomeConnectInteraction> i, std::shared_ptr<std::optional<bool>> into)
        -> QCoro::Task<void> { *into = co_await i->confirmVPNPermissionPrompt({}); };
    (void)ask(interaction, answer);
    model.reset();
    settle();
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(*answer, false);
}

TEST_F(VPNModelPrompts, PinnedServerAnswers) {
    build();
    nodes.profiles.push_back(std::make_exception_ptr(DomainError::pinnedNodeUnavailable()));
    model->connection().connect(false, "user");
    advance(1s);
    ASSERT_EQ(state().prompt, VPNPrompt::pinnedServerProblem("固定的服务器暂不可用"));
    nodes.pinned = PinnedScope{PinScope::Country, std::nullopt, "JP", std::nullopt};
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    const int pinFetches = nodes.pinFetches;
    model->connection().connectAutomaticallyOnce();
    EXPECT_EQ(state().prompt, std::nullopt);
    advance(1s);
    EXPECT_EQ(state().phase, Phase::connected());
    // Automatic this once: the pin was not even asked for.
    EXPECT_EQ(nodes.pinFetches, pinFetches);
}

TEST_F(VPNModelPrompts, ConnectionInvalidWhileInactiveWaitsForActivation) {
    build();
    bool active = false;
    isAppActive = [&] { return active; };
    (void)model->start();
    settle();
    tunnel.lastReason = TunnelDisconnectReason::connectionInvalid();
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    tunnel.report(VPNStatus::invalid());
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(model->connection().deferredPrompt(), VPNPrompt::connectionInvalid());
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0].body, "连接已失效，请重新连接");
    active = true;
    model->connection().appDidBecomeActive();
    EXPECT_EQ(state().prompt, VPNPrompt::connectionInvalid());
    EXPECT_EQ(attention, 1);
    // Answering connects again, honouring the pin.
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().reconnectAfterInvalidConnection();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(state().phase, Phase::preparing());
}

TEST_F(VPNModelPrompts, DeferredPromptMeetingABusyPageIsDropped) {
    build();
    model->connection().deferPrompt(VPNPrompt::connectionInvalid(), false);
    model->connection().showIPProtection();
    model->connection().appDidBecomeActive();
    EXPECT_EQ(state().prompt, VPNPrompt::ipProtection());
    EXPECT_EQ(model->connection().deferredPrompt(), std::nullopt);
}

TEST_F(VPNModelPrompts, DeferredWhileTypingRechecksUntilThirtySeconds) {
    build();
    int typingChecks = 0;
    isUserTyping = [&] {
        ++typingChecks;
        return true;
    };
    model->connection().deferPrompt(VPNPrompt::ipProtection(), true);
    model->connection().presentDeferredPrompt();
    EXPECT_EQ(typingChecks, 1);
    // Rechecked every 1.5 s; shown on the first check at or after 30 s.
    advance(28500ms);
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(typingChecks, 20);  // at 0, 1.5, ..., 28.5
    advance(1500ms);
    EXPECT_EQ(typingChecks, 21);
    EXPECT_EQ(state().prompt, VPNPrompt::ipProtection());
    EXPECT_TRUE(state().promptPresentedOverTyping);
    advance(3s);
    EXPECT_EQ(typingChecks, 21);
    // Another prompt clears the flag.
    model->connection().dismissPrompt();
    EXPECT_FALSE(state().promptPresentedOverTyping);
}

TEST_F(VPNModelPrompts, TypingStopsBeforeTheLimit) {
    build();
    bool typing = true;
    isUserTyping = [&] { return typing; };
    model->connection().deferPrompt(VPNPrompt::ipProtection(), true);
    model->connection().presentDeferredPrompt();
    model->connection().presentDeferredPrompt();  // one recheck pending at most
    advance(3s);
    EXPECT_EQ(state().prompt, std::nullopt);
    typing = false;
    advance(1500ms);
    EXPECT_EQ(state().prompt, VPNPrompt::ipProtection());
    EXPECT_FALSE(state().promptPresentedOverTyping);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

}  // namespace
}  // namespace qiv::test

namespace qiv::test {
namespace {

TEST_F(VPNModelPrompts, PromptLayerInTheShellsModalHost) {
    build();
    ShellWindowModalHost host;
    int built = 0;
    model->connection().attachWindowModalLayer(host, [&]() -> QWidget* {
        ++built;
        return nullptr;
    });
    EXPECT_TRUE(host.isRegistered("vpn"));
    EXPECT_TRUE(state().presentsPromptsInWindowLayer);
    EXPECT_FALSE(host.isPresenting());
    model->connection().showIPProtection();
    EXPECT_EQ(host.activeID(), QStringLiteral("vpn"));
    (void)host.activeView();
    EXPECT_EQ(built, 1);
    // Dismissing the layer is the user's dismissal.
    host.dismissActive();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_FALSE(host.isPresenting());
}

TEST_F(VPNModelPrompts, GuideInItsOwnPlaceAsksForNoLayer) {
    tunnel.permission = false;
    build();
    ShellWindowModalHost host;
    model->connection().setPresentsAuthorizationGuideInWindow(true);
    model->connection().attachWindowModalLayer(host, [] { return nullptr; });
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().connect(false, "user");
    settle();
    ASSERT_EQ(state().prompt, VPNPrompt::authorizationGuide());
    EXPECT_FALSE(host.isPresenting());
    model->connection().setPresentsAuthorizationGuideInWindow(false);
    model->connection().answerPrompt(false);
    model->connection().showIPProtection();
    EXPECT_EQ(host.activeID(), QStringLiteral("vpn"));
}

}  // namespace
}  // namespace qiv::test
