#include "QivBrowser/App/AccountShellBridge.h"
#include "QivBrowser/App/VPNConnectionRouter.h"
#include "QivBrowser/App/VPNShellBridge.h"

#include "AccountFeature/AccountSession.h"
#include "AccountFeature/SessionConnectionGate.h"
#include "DomainKit/tests/AccountFakes.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "VPNFeature/tests/VPNModelFixture.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Page = AccountShellBridge::Page;
using D = SidebarDestination;

TEST(AccountShellBridgePages, DecisionTable) {
    struct Case {
        bool covers;
        bool signedIn;
        D destination;
        std::optional<DesignFrame> frame;
        Page page;
    };
    const Case cases[] = {
        // The gate over the whole content answers for every destination.
        {true, false, D::Browser, std::nullopt, Page::Gate},
        {true, true, D::Collections, std::nullopt, Page::Gate},
        // Nobody signed in: the gate on the VPN and me destinations only.
        {false, false, D::VPN, std::nullopt, Page::Gate},
        {false, false, D::Me, DesignFrame::M21, Page::Gate},
        {false, false, D::Browser, std::nullopt, Page::None},
        {false, false, D::Collections, std::nullopt, Page::None},
        // Signed in: the account page for its own frames; the rest to other bridges.
        {false, true, D::Me, std::nullopt, Page::Account},
        {false, true, D::Me, DesignFrame::M21, Page::Account},
        {false, true, D::Me, DesignFrame::M28, Page::Account},
        {false, true, D::Me, DesignFrame::M29, Page::Account},
        {false, true, D::Me, DesignFrame::M22, Page::None},
        {false, true, D::VPN, std::nullopt, Page::None},
        {false, true, D::Browser, std::nullopt, Page::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountShellBridge::decide(c.covers, c.signedIn, c.destination, c.frame), c.page)
            << c.covers << c.signedIn << int(c.destination) << (c.frame ? int(*c.frame) : -1);
    }
}

// The account session over scripted account ports and the VPN model over
// scripted VPN ports, on one manual clock, joined by both bridges.
struct AccountShellBridgeTest : VPNModelFixture {
    ScriptedAuthRepository auth{clock};
    ScriptedAccountRepository accounts{clock};
    ScriptedConfigRepository config;
    ScriptedTelemetry accountTelemetry{clock};
    ScriptedVPNController vpnPort{clock};
    SessionEvents events;
    InMemorySidebarPreferenceStore preferences;
    std::unique_ptr<ShellState> shell = std::make_unique<ShellState>(
        preferences, ShellAccountSummary::placeholder(), SidebarDestination::Browser, 1280);
    UserNotificationPoster poster{[] {}, clock};
    std::unique_ptr<VPNShellBridge> vpnBridge;
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<SessionConnectionGate> gate;
    std::unique_ptr<AccountShellBridge> bridge;
    std::vector<std::string> order;

    AccountShellBridgeTest() {
        build(AccountShellBridge::withAccountHooks(
            VPNShellBridge::withShellHooks(hooks(), [this] { return vpnBridge.get(); }),
            [this] { return bridge.get(); }));
        vpnBridge = std::make_unique<VPNShellBridge>(*model, poster, shell.get(), clock);
        vpnBridge->wire();
        AccountServices services =
            AccountServices::assemble(auth, accounts, config, accountTelemetry, vpnPort, events, clock, clock);
        services.prepareAuthentication = []() -> QCoro::Task<void> { co_return; };
        session = std::make_unique<AccountSession>(std::move(services));
        gate = std::make_unique<SessionConnectionGate>(*session, &vpnBridge->router());
        bridge = std::make_unique<AccountShellBridge>(*session, *gate, shell.get(), *vpnBridge, QStringLiteral("1.2.3"),
                                                      [this]() -> QCoro::Task<void> {
                                                          // What the VPN model's start had done by now.
                                                          order.push_back("consents after " +
                                                                          std::to_string(nodes.catalogLoads) +
                                                                          " catalogue loads");
                                                          co_return;
                                                      });
        bridge->wire(&poster);
    }
    ~AccountShellBridgeTest() override {
        bridge.reset();
        gate.reset();
        session.reset();
        vpnBridge.reset();
        settle();
    }

    void signIn(std::string uid) {
        auth.signIns = {AuthOutcome{accountProfile(std::move(uid)), false}};
        bool backgroundRan = false;
        bridge->start([&]() -> QCoro::Task<void> {
            backgroundRan = true;
            order.push_back("background");
            co_return;
        });
        advance(1s);
        ASSERT_TRUE(backgroundRan);
        ASSERT_TRUE(session->isSignedIn());
    }
};

TEST_F(AccountShellBridgeTest, WiringPutsTheGateBehindTheShellsConnectionCommands) {
    EXPECT_EQ(shell->connection(), gate.get());
}

TEST_F(AccountShellBridgeTest, LaunchRunsTheBackgroundWorkThenSignsInThenStartsTheModelThenSyncsConsents) {
    signIn("u1");
    EXPECT_EQ(order, (std::vector<std::string>{"background", "consents after 1 catalogue loads"}));
    // The launch runs once.
    bridge->start([&]() -> QCoro::Task<void> {
        order.push_back("background again");
        co_return;
    });
    advance(1s);
    EXPECT_EQ(order.size(), 2u);
    EXPECT_GE(tunnel.statusSubscriptions, 1);
    // The sidebar card follows the signed-in account's profile.
    EXPECT_NE(shell->state().account, ShellAccountSummary::placeholder());
}

TEST_F(AccountShellBridgeTest, GateCommandsShowTheVPNPageWhileNobodyMayConnect) {
    EXPECT_FALSE(session->allowsConnectionCommands());
    EXPECT_TRUE(gate->perform(ShellCommand::ToggleConnection));
    EXPECT_EQ(shell->state().selection, SidebarDestination::VPN);
    EXPECT_FALSE(model->connection().permitsConnection());
    signIn("u1");
    EXPECT_TRUE(model->connection().permitsConnection());
}

TEST_F(AccountShellBridgeTest, QuitPendingGivesUpAConnectStillPending) {
    signIn("u1");
    tunnel.connectDelay = 3600s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("jp-1")));
    model->connection().connect(false, "user");
    advance(1s);
    ASSERT_TRUE(state().phase.isConnecting());
    vpnPort.status = VPNStatus::disconnected();
    spawn([this]() -> QCoro::Task<void> {
        try {
            co_await session->prepareForTermination();
        } catch (...) {}
    });
    advance(2s);
    EXPECT_FALSE(state().phase.isConnecting());
}

TEST_F(AccountShellBridgeTest, PageBuilderShowsTheGateUntilSignedInAndContinueBrowsingFoldsIt) {
    int gates = 0;
    std::function<void()> continueBrowsing;
    bridge->setGateMaker([&](AccountSession&, std::function<void()> onContinue) -> QWidget* {
        ++gates;
        continueBrowsing = std::move(onContinue);
        return new QLabel(QStringLiteral("gate"));
    });
    const ShellPageBuilder builder = bridge->pageBuilder();
    std::unique_ptr<QWidget> gateView(builder(SidebarDestination::VPN, std::nullopt));
    EXPECT_NE(gateView, nullptr);
    EXPECT_EQ(builder(SidebarDestination::Browser, std::nullopt), nullptr);
    shell->select(SidebarDestination::VPN);
    continueBrowsing();
    EXPECT_EQ(shell->state().selection, SidebarDestination::Browser);
    signIn("u1");
    EXPECT_EQ(builder(SidebarDestination::VPN, std::nullopt), nullptr);
    EXPECT_EQ(gates, 1);
}

}  // namespace
}  // namespace qiv::test
