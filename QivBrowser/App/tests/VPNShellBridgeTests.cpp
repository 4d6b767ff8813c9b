#include "QivBrowser/App/Bridges/VPNConnectionRouter.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Composition/NotificationOpenAction.h"
#include "QivBrowser/App/Composition/ShellPages.h"

#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellContentView.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Views/Home/HeroCard.h"
#include "VPNFeature/Views/Home/RightColumn.h"
#include "VPNFeature/Views/Home/VPNHomeView.h"
#include "VPNFeature/Views/Page/VPNPageView.h"
#include "VPNFeature/tests/VPNModelFixture.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Kind = VPNHomeModel::Phase::Kind;

struct VPNShellBridgeTest : VPNModelFixture {
    InMemorySidebarPreferenceStore preferences;
    std::unique_ptr<ShellState> shell = std::make_unique<ShellState>(preferences, ShellAccountSummary::placeholder(),
                                                                     SidebarDestination::Browser, 1280);
    UserNotificationPoster poster{[] {}, clock};
    std::unique_ptr<VPNShellBridge> bridge;
    int shown = 0;
    MainWindowPresenter presenter{[] { return false; }, [] {}};

    // The hooks the model is built with, the shell's among them.
    VPNModelHooks shellHooks = VPNShellBridge::withShellHooks(hooks(), [this] { return bridge.get(); });

    VPNShellBridgeTest() {
        build(shellHooks);
        presenter.registerOpener([this] { ++shown; });
        bridge = std::make_unique<VPNShellBridge>(*model, poster, shell.get(), clock);
        bridge->setPresenter(&presenter);
        bridge->wire();
        settle();
    }
    ~VPNShellBridgeTest() override {
        bridge.reset();
        settle();
    }

    // Starts a connect that stays in its connecting phase until the test ends it.
    void connectAndHold() {
        tunnel.connectDelay = 3600s;
        nodes.profiles.push_back(tunnelProfile(nodeOf("jp-1")));
        model->connection().connect(false, "user");
        advance(1s);
        ASSERT_TRUE(state().phase.isConnecting());
    }
};

TEST_F(VPNShellBridgeTest, WiringPutsTheModelBehindTheShellsConnectionCommands) {
    EXPECT_EQ(shell->connection(), &bridge->router());
}

TEST_F(VPNShellBridgeTest, PerformRoutesOnlyTheToggle) {
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    EXPECT_FALSE(bridge->router().perform(ShellCommand::SpeedTest));
    EXPECT_EQ(state().phase, VPNHomeModel::Phase::idle());
    EXPECT_TRUE(bridge->router().perform(ShellCommand::ToggleConnection));
    EXPECT_EQ(state().phase, VPNHomeModel::Phase::preparing());
}

TEST_F(VPNShellBridgeTest, SwitchToAutoFastestCommandSelectsAuto) {
    nodes.catalog->pinned = PinnedScope{PinScope::Country, std::nullopt, std::string("JP"), std::nullopt};
    runTask(model->nodeChoice().reloadCatalog());
    EXPECT_TRUE(bridge->router().perform(ShellCommand::SwitchToAutoFastest));
    advance(1s);
    EXPECT_EQ(nodes.pins, std::vector<std::optional<PinTarget>>{std::nullopt});
}

TEST_F(VPNShellBridgeTest, RouterAnswersNothingOnceTheModelIsGone) {
    auto other = std::make_unique<VPNHomeModel>(
        VPNServices::assemble(account, nodes, telemetry, prober, tunnel, store, nullptr, nullptr, clock, &clock));
    VPNConnectionRouter router(*other);
    other.reset();
    EXPECT_FALSE(router.perform(ShellCommand::ToggleConnection));
}

TEST_F(VPNShellBridgeTest, ShowVPNKeepsTheCurrentVPNPageAndAlwaysShowsTheWindow) {
    bridge->showVPN();
    EXPECT_EQ(shell->state().selection, SidebarDestination::VPN);
    EXPECT_EQ(shown, 1);
    shell->open(DesignFrame::M03);
    bridge->showVPN();
    EXPECT_EQ(shell->currentFrame(), DesignFrame::M03);
    EXPECT_EQ(shown, 2);
    // The model's attention hook goes the same way.
    shell->select(SidebarDestination::Browser);
    shellHooks.requestAttention();
    EXPECT_EQ(shell->state().selection, SidebarDestination::VPN);
    model->nodeChoice().navigate(DesignFrame::M04);
    EXPECT_EQ(shell->currentFrame(), DesignFrame::M04);
}

TEST(VPNShellBridgePages, ServedFramesTable) {
    struct Case {
        SidebarDestination destination;
        std::optional<DesignFrame> frame;
        std::optional<DesignFrame> served;
    };
    const Case cases[] = {
        {SidebarDestination::VPN, std::nullopt, DesignFrame::M01},
        {SidebarDestination::VPN, DesignFrame::M01, DesignFrame::M01},
        {SidebarDestination::VPN, DesignFrame::M03, DesignFrame::M03},
        {SidebarDestination::VPN, DesignFrame::M14, DesignFrame::M14},
        {SidebarDestination::VPN, DesignFrame::M35, DesignFrame::M35},
        {SidebarDestination::VPN, DesignFrame::M10, std::nullopt},
        {SidebarDestination::VPN, DesignFrame::M21, std::nullopt},
        {SidebarDestination::Browser, std::nullopt, std::nullopt},
        {SidebarDestination::Me, std::nullopt, std::nullopt},
        {SidebarDestination::Collections, DesignFrame::M01, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VPNShellBridge::servedFrame(c.destination, c.frame), c.served)
            << int(c.destination) << " " << (c.frame ? int(*c.frame) : -1);
    }
}

TEST_F(VPNShellBridgeTest, PageBuilderHandsTheFrameAndTheStackingToThePage) {
    std::vector<std::pair<DesignFrame, bool>> made;
    bridge->setPageMaker([&](VPNHomeModel& m, DesignFrame frame, bool stacked) -> QWidget* {
        EXPECT_EQ(&m, model.get());
        made.emplace_back(frame, stacked);
        return new QLabel;
    });
    const ShellPageBuilder builder = bridge->pageBuilder();
    std::unique_ptr<QWidget> home(builder(SidebarDestination::VPN, std::nullopt));
    EXPECT_NE(home, nullptr);
    EXPECT_EQ(builder(SidebarDestination::VPN, DesignFrame::M10), nullptr);
    shell->setWindowWidth(1000);  // below the two-column width with the sidebar
    std::unique_ptr<QWidget> nodes(builder(SidebarDestination::VPN, DesignFrame::M03));
    shell.reset();
    std::unique_ptr<QWidget> orphan(builder(SidebarDestination::VPN, DesignFrame::M03));
    const std::vector<std::pair<DesignFrame, bool>> expected{
        {DesignFrame::M01, false}, {DesignFrame::M03, true}, {DesignFrame::M03, false}};
    EXPECT_EQ(made, expected);
}

// The real page in the real main window: resizing it across the two-column
// width restacks the page it already shows, both ways.
TEST_F(VPNShellBridgeTest, TheShownPageFollowsTheWindowAcrossTheTwoColumnWidth) {
    shell->select(SidebarDestination::VPN);
    MainShellView window(*shell, QStringLiteral("1.0.0"), bridge->pageBuilder());
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    settle();
    auto* page = qobject_cast<VPNPageView*>(window.content()->page());
    ASSERT_NE(page, nullptr);
    const QPointer<VPNPageView> samePage(page);

    struct Step {
        const char* name;
        int width;
        bool stacked;
    };
    // 1280 leaves 1047 beside the expanded sidebar, 1000 leaves 923 beside the collapsed one.
    const Step steps[] = {
        {"vpn-page-wide", 1280, false},
        {"vpn-page-narrowed", 1000, true},
        {"vpn-page-widened-again", 1280, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        window.resize(step.width, 800);
        settle();
        ASSERT_EQ(shell->stacksTwoColumnPages(), step.stacked);
        ASSERT_FALSE(showAndGrab(window, QString::fromLatin1(step.name)).isNull());
        // The same page, rebuilt inside.
        ASSERT_EQ(window.content()->page(), samePage.data());
        EXPECT_EQ(page->isStacked(), step.stacked);
        auto* home = qobject_cast<VPNHomeView*>(page->screen());
        ASSERT_NE(home, nullptr);
        EXPECT_TRUE(home->isVisible());
        EXPECT_EQ(home->isStacked(), step.stacked);
        EXPECT_EQ(home->geometry(), page->rect().adjusted(12, 4, -12, -12));
        if (step.stacked) {
            ASSERT_NE(home->scrollArea(), nullptr);
            EXPECT_EQ(home->heroCard()->height(), int(VPNHomeView::stackedHeroHeight));
            // One column: the right column under the hero card.
            EXPECT_GT(home->rightColumn()->y(), home->heroCard()->y());
        } else {
            EXPECT_EQ(home->scrollArea(), nullptr);
            EXPECT_EQ(home->rightColumn()->width(), 340);
            EXPECT_EQ(home->rightColumn()->y(), home->heroCard()->y());
            EXPECT_EQ(home->heroCard()->geometry().right() + 1 + 20, home->rightColumn()->x());
        }
    }
}

TEST(ShellPagesCombine, FirstAnswerWinsAndAbsentBuildersAreSkipped) {
    std::vector<int> asked;
    auto answering = [&asked](int id, bool answers) -> ShellPageBuilder {
        return [&asked, id, answers](SidebarDestination, std::optional<DesignFrame>) -> QWidget* {
            asked.push_back(id);
            return answers ? new QLabel(QString::number(id)) : nullptr;
        };
    };
    const auto combined = ShellPages::combine({answering(1, false), {}, answering(2, true), answering(3, true)});
    std::unique_ptr<QWidget> view(combined(SidebarDestination::VPN, std::nullopt));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(static_cast<QLabel*>(view.get())->text(), QStringLiteral("2"));
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
    EXPECT_EQ(ShellPages::combine({})(SidebarDestination::VPN, std::nullopt), nullptr);
    EXPECT_EQ(ShellPages::combine({answering(4, false)})(SidebarDestination::Me, std::nullopt), nullptr);
}

TEST(VPNShellBridgeTyping, EditableTextHasFocusTable) {
    QLineEdit line;
    QLineEdit readOnlyLine;
    readOnlyLine.setReadOnly(true);
    QTextEdit text;
    QTextEdit readOnlyText;
    readOnlyText.setReadOnly(true);
    QPlainTextEdit plain;
    QSpinBox spin;
    QPushButton button;
    QLabel label;
    EXPECT_FALSE(VPNShellBridge::isTyping(nullptr));
    EXPECT_TRUE(VPNShellBridge::isTyping(&line));
    EXPECT_FALSE(VPNShellBridge::isTyping(&readOnlyLine));
    EXPECT_TRUE(VPNShellBridge::isTyping(&text));
    EXPECT_FALSE(VPNShellBridge::isTyping(&readOnlyText));
    EXPECT_TRUE(VPNShellBridge::isTyping(&plain));
    EXPECT_TRUE(VPNShellBridge::isTyping(&spin));
    EXPECT_FALSE(VPNShellBridge::isTyping(&button));
    EXPECT_FALSE(VPNShellBridge::isTyping(&label));
}

TEST_F(VPNShellBridgeTest, TrayStatusFollowsTheModelWithoutRepeats) {
    std::vector<TrayStatus> published;
    QObject::connect(bridge.get(), &VPNShellBridge::trayStatusChanged,
                     [&](TrayStatus status) { published.push_back(status); });
    connectAndHold();
    advance(1s);  // more changes of the connecting model, the same status
    EXPECT_EQ(published, (std::vector<TrayStatus>{TrayStatus::Connecting}));
    EXPECT_EQ(bridge->trayStatus(), TrayStatus::Connecting);
}

// At quit a connect in progress is cancelled and the wait for idle is bounded
// on the injected clock: at once without a connect, until idle, or 1 s.
TEST_F(VPNShellBridgeTest, TerminationWaitTable) {
    struct Case {
        const char* name;
        bool connecting;
        Nanoseconds disconnectTakes;
        Nanoseconds returnsAfter;
        Kind phaseAfter;
    };
    const Case cases[] = {
        {"nothing in progress", false, 0s, 0s, Kind::Idle},
        {"idle after 300 ms", true, 300ms, 300ms, Kind::Idle},
        {"not idle within 1 s", true, 5s, 1s, Kind::Disconnecting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.connecting) connectAndHold();
        tunnel.disconnectDelay = c.disconnectTakes;
        const auto started = clock.uptime();
        std::optional<Nanoseconds> returned;
        spawn([&]() -> QCoro::Task<void> {
            co_await bridge->stopConnectingForTermination();
            returned = clock.uptime() - started;
        });
        advance(2s, 50ms);
        ASSERT_TRUE(returned.has_value());
        EXPECT_GE(*returned, c.returnsAfter);
        EXPECT_LE(*returned, c.returnsAfter + 100ms);
        if (c.phaseAfter != Kind::Idle) EXPECT_EQ(state().phase.kind(), c.phaseAfter);
        advance(6s, 500ms);
        EXPECT_EQ(state().phase.kind(), Kind::Idle);
    }
}

TEST_F(VPNShellBridgeTest, ProfileFillsTheAccountCardOnlyWhileTheAccountIsReady) {
    bool ready = false;
    bridge->isAccountReady = [&ready] { return ready; };
    account.uids = {"u-1", "u-2"};
    runTask(model->nodeChoice().reloadProfile());
    settle();
    EXPECT_EQ(shell->state().account, ShellAccountSummary::placeholder());
    ready = true;
    runTask(model->nodeChoice().reloadProfile());
    settle();
    const auto expected = model->shellAccountSummary();
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(shell->state().account, *expected);
    EXPECT_NE(shell->state().account, ShellAccountSummary::placeholder());
}

TEST_F(VPNShellBridgeTest, OpenedNotificationSelectsItsDestinationAndShowsTheWindow) {
    NotificationOpenAction action;
    action.setTarget(bridge.get());
    action.run(QStringLiteral("vpn.disconnected"));
    EXPECT_EQ(shown, 0);  // one turn later
    settle();
    EXPECT_EQ(shell->state().selection, SidebarDestination::VPN);
    EXPECT_EQ(shown, 1);
    action.run(QStringLiteral("account.revoked"));
    settle();
    EXPECT_EQ(shell->state().selection, SidebarDestination::Me);
    action.run(QStringLiteral("something.else"));
    settle();
    EXPECT_EQ(shell->state().selection, SidebarDestination::Me);
    EXPECT_EQ(shown, 3);
}

}  // namespace
}  // namespace qiv::test
