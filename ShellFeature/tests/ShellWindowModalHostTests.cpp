#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "ShellFeature/tests/ShellFakes.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace qiv {
namespace {

using namespace test;
using C = ShellCommand;
using M = ShellModalClass;

// One event-loop turn: the host gives focus back on the turn after the last layer goes.
void nextTurn() {
    QCoreApplication::processEvents();
}

class ShellWindowModalHostTest : public ::testing::Test {
protected:
    ShellWindowModalHost host;
    FakeModalWindow window;
    std::map<QString, std::unique_ptr<ShellModalStateChannel>> channels;
    std::map<QString, int> dismissed;
    // The host's activeID each time a source was asked to dismiss.
    std::vector<std::optional<QString>> activeAtDismiss;
    int changes = 0;

    void SetUp() override {
        host.setWindow(&window);
        QObject::connect(&host, &ShellWindowModalHost::changed, [this] { ++changes; });
    }

    // A source that answers its dismiss by withdrawing at once, as the features do.
    ShellModalStateChannel& add(const QString& id, std::optional<M> initial = std::nullopt) {
        auto& channel = channels[id];
        channel = std::make_unique<ShellModalStateChannel>(initial);
        ShellModalStateChannel* raw = channel.get();
        host.registerSource({id, raw, {}, [this, id, raw] {
                                 ++dismissed[id];
                                 activeAtDismiss.push_back(host.activeID());
                                 raw->send(std::nullopt);
                             }});
        return *raw;
    }

    std::optional<QString> active() const { return host.activeID(); }
};

TEST_F(ShellWindowModalHostTest, WithoutSourcesNothingIsShownOrSwallowed) {
    EXPECT_EQ(active(), std::nullopt);
    EXPECT_FALSE(host.isPresenting());
    EXPECT_EQ(host.activeView(), nullptr);
    host.dismissActive();
    for (const C command : allShellCommands) EXPECT_FALSE(host.interceptsMenuCommand(command));
    EXPECT_EQ(changes, 0);
}

TEST_F(ShellWindowModalHostTest, TheValueAtRegistrationCounts) {
    add(QStringLiteral("vpn"), M::Connection);
    EXPECT_EQ(active(), QStringLiteral("vpn"));
    EXPECT_TRUE(host.isRegistered(QStringLiteral("vpn")));
    EXPECT_FALSE(host.isRegistered(QStringLiteral("other")));
}

TEST_F(ShellWindowModalHostTest, AConnectionPromptPreemptsAPromotionWhichIsDismissedOnceAfterwards) {
    auto& promo = add(QStringLiteral("promo"));
    auto& vpn = add(QStringLiteral("vpn"));
    promo.send(M::Promotion);
    EXPECT_EQ(active(), QStringLiteral("promo"));

    vpn.send(M::Connection);
    EXPECT_EQ(active(), QStringLiteral("vpn"));
    EXPECT_EQ(dismissed[QStringLiteral("promo")], 1);
    // The new winner was published before the loser was asked to go.
    EXPECT_EQ(activeAtDismiss, (std::vector<std::optional<QString>>{QStringLiteral("vpn")}));
    EXPECT_EQ(changes, 2);

    // The promotion withdrew: it does not come back when the prompt goes.
    vpn.send(std::nullopt);
    EXPECT_EQ(active(), std::nullopt);
    EXPECT_EQ(dismissed[QStringLiteral("promo")], 1);
    EXPECT_EQ(dismissed[QStringLiteral("vpn")], 0);
}

TEST_F(ShellWindowModalHostTest, APromotionWaitsBehindAPromptAndIsNotDismissed) {
    auto& vpn = add(QStringLiteral("vpn"), M::Connection);
    auto& promo = add(QStringLiteral("promo"));
    const int before = changes;
    promo.send(M::Promotion);
    EXPECT_EQ(active(), QStringLiteral("vpn"));
    EXPECT_EQ(changes, before);
    vpn.send(std::nullopt);
    EXPECT_EQ(active(), QStringLiteral("promo"));
    EXPECT_TRUE(dismissed.empty());
}

TEST_F(ShellWindowModalHostTest, EqualClassesAreServedInArrivalOrderAndAReturnQueuesAnew) {
    auto& a = add(QStringLiteral("a"));
    auto& b = add(QStringLiteral("b"));
    auto& c = add(QStringLiteral("c"));
    b.send(M::Connection);
    a.send(M::Connection);
    c.send(M::Connection);
    EXPECT_EQ(active(), QStringLiteral("b"));

    // Re-sending or changing class while active keeps the stamp.
    b.send(M::Connection);
    a.send(M::Promotion);
    a.send(M::Connection);
    EXPECT_EQ(active(), QStringLiteral("b"));

    b.send(std::nullopt);
    EXPECT_EQ(active(), QStringLiteral("a"));
    // b comes back behind everyone still waiting.
    b.send(M::Connection);
    a.send(std::nullopt);
    EXPECT_EQ(active(), QStringLiteral("c"));
    c.send(std::nullopt);
    EXPECT_EQ(active(), QStringLiteral("b"));
    EXPECT_TRUE(dismissed.empty());
}

TEST_F(ShellWindowModalHostTest, ReSendingTheShownClassChangesNothing) {
    auto& vpn = add(QStringLiteral("vpn"), M::Connection);
    const int before = changes;
    for (int i = 0; i < 3; ++i) vpn.send(M::Connection);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(window.focusCalls, 1);
}

TEST_F(ShellWindowModalHostTest, ReRegisteringReplacesActionsAndObservationButKeepsTheStamp) {
    auto& first = add(QStringLiteral("a"), M::Promotion);
    add(QStringLiteral("b"), M::Promotion);
    ASSERT_EQ(active(), QStringLiteral("a"));

    ShellModalStateChannel replacement(M::Promotion);
    int newDismisses = 0;
    host.registerSource({QStringLiteral("a"), &replacement, {}, [&] { ++newDismisses; }});
    EXPECT_EQ(active(), QStringLiteral("a"));

    // The old channel is no longer heard.
    first.send(std::nullopt);
    EXPECT_EQ(active(), QStringLiteral("a"));

    host.dismissActive();
    EXPECT_EQ(newDismisses, 1);
    EXPECT_EQ(dismissed[QStringLiteral("a")], 0);

    replacement.send(std::nullopt);
    EXPECT_EQ(active(), QStringLiteral("b"));
}

TEST_F(ShellWindowModalHostTest, ASourceWhoseChannelIsDestroyedWithdraws) {
    add(QStringLiteral("promo"), M::Promotion);
    channels.erase(QStringLiteral("promo"));
    EXPECT_EQ(active(), std::nullopt);
}

TEST_F(ShellWindowModalHostTest, MenuCommandsUnderALayer) {
    add(QStringLiteral("vpn"), M::Connection);
    const struct {
        C command;
        bool swallowed;
        int dismisses;
    } cases[] = {
        {C::CloseWindow, true, 1},
        {C::CloseTab, true, 1},
        {C::Quit, false, 0},
        {C::HideApp, false, 0},
        {C::HideOthers, false, 0},
        {C::ShowAll, false, 0},
        {C::NewIncognitoWindow, false, 0},
        {C::EnterFullScreen, false, 0},
        {C::NewTab, true, 0},
        {C::ShowVPN, true, 0},
        {C::ToggleConnection, true, 0},
        {C::FocusSearch, true, 0},
    };
    for (const auto& c : cases) {
        auto& vpn = add(QStringLiteral("vpn"), M::Connection);
        ASSERT_TRUE(host.isPresenting());
        dismissed.clear();
        EXPECT_EQ(host.interceptsMenuCommand(c.command), c.swallowed) << toWire(c.command);
        EXPECT_EQ(dismissed[QStringLiteral("vpn")], c.dismisses) << toWire(c.command);
        (void)vpn;
    }

    // Aimed at another window: nothing is swallowed and the layer stays.
    add(QStringLiteral("vpn"), M::Connection);
    dismissed.clear();
    window.otherWindowActive = true;
    for (const C command : allShellCommands) EXPECT_FALSE(host.interceptsMenuCommand(command)) << toWire(command);
    EXPECT_TRUE(dismissed.empty());
    EXPECT_TRUE(host.isPresenting());
}

TEST_F(ShellWindowModalHostTest, FocusLeavesWithTheFirstLayerAndComesBackATurnAfterTheLast) {
    QObject field;
    window.items = {&field};
    window.focused = &field;

    auto& promo = add(QStringLiteral("promo"), M::Promotion);
    EXPECT_EQ(window.focused, nullptr);
    EXPECT_EQ(host.focusKeeper().saved(), &field);

    // Switching layers leaves focus alone.
    auto& vpn = add(QStringLiteral("vpn"), M::Connection);
    EXPECT_EQ(window.focusCalls, 1);
    (void)promo;

    vpn.send(std::nullopt);
    EXPECT_EQ(window.focused, nullptr);
    nextTurn();
    EXPECT_EQ(window.focused, &field);
    EXPECT_EQ(host.focusKeeper().saved(), nullptr);
}

TEST_F(ShellWindowModalHostTest, FocusIsNotTakenBackFromWhatTheUserFocusedMeanwhile) {
    QObject field;
    QObject other;
    window.items = {&field, &other};
    window.focused = &field;
    auto& vpn = add(QStringLiteral("vpn"), M::Connection);
    vpn.send(std::nullopt);
    window.focused = &other;
    nextTurn();
    EXPECT_EQ(window.focused, &other);
}

TEST_F(ShellWindowModalHostTest, FocusIsNotGivenToAnItemThatLeftTheWindowOrIsGone) {
    auto field = std::make_unique<QObject>();
    QObject moved;
    for (QObject* item : {static_cast<QObject*>(&moved), field.get()}) {
        window.items = {item};
        window.focused = item;
        auto& vpn = add(QStringLiteral("vpn"), M::Connection);
        if (item == field.get()) {
            field.reset();
        } else {
            window.items.clear();
        }
        vpn.send(std::nullopt);
        nextTurn();
        EXPECT_EQ(window.focused, nullptr);
    }
}

TEST_F(ShellWindowModalHostTest, ALayerThatComesBackBeforeTheTurnKeepsFocusAway) {
    QObject field;
    window.items = {&field};
    window.focused = &field;
    auto& vpn = add(QStringLiteral("vpn"), M::Connection);
    vpn.send(std::nullopt);
    vpn.send(M::Connection);
    nextTurn();
    EXPECT_EQ(window.focused, nullptr);

    vpn.send(std::nullopt);
    nextTurn();
    EXPECT_EQ(window.focused, &field);
}

TEST_F(ShellWindowModalHostTest, VisibilityNeedsAShownWindow) {
    EXPECT_TRUE(host.hasVisibleWindow());
    window.visible = false;
    EXPECT_FALSE(host.hasVisibleWindow());
    ShellWindowModalHost bare;
    EXPECT_FALSE(bare.hasVisibleWindow());
    // Without a window focus is left alone.
    ShellModalStateChannel channel(M::Connection);
    bare.registerSource({QStringLiteral("vpn"), &channel, {}, {}});
    EXPECT_TRUE(bare.isPresenting());
}

}  // namespace
}  // namespace qiv
