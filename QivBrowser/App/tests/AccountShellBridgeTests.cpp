#include "QivBrowser/App/Bridges/AccountShellBridge.h"
#include "QivBrowser/App/Bridges/VPNConnectionRouter.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountClosureModel.h"
#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Session/SessionConnectionGate.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Login/LoginWindowView.h"
#include "AccountFeature/Views/Modal/AccountModalOverlay.h"
#include "AccountFeature/Views/Pages/AccountPageView.h"
#include "AccountFeature/Views/SessionGateView.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/tests/AccountFakes.h"
#include "QivBrowser/App/Bridges/LoginWindowPresenter.h"
#include "QivBrowser/App/Bridges/LoginWindowRoot.h"
#include "QivBrowser/Lifecycle/WindowControlButton.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellContentView.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/tests/VPNModelFixture.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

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
    std::unique_ptr<ShellState> shell = std::make_unique<ShellState>(preferences, ShellAccountSummary::placeholder(),
                                                                     SidebarDestination::Browser, 1280);
    UserNotificationPoster poster{[] {}, clock};
    std::unique_ptr<VPNShellBridge> vpnBridge;
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<SessionConnectionGate> gate;
    std::unique_ptr<AccountShellBridge> bridge;
    std::vector<std::string> order;
    Nanoseconds preparationDelay{0};

    AccountShellBridgeTest() {
        build(AccountShellBridge::withAccountHooks(
            VPNShellBridge::withShellHooks(hooks(), [this] { return vpnBridge.get(); }),
            [this] { return bridge.get(); }));
        vpnBridge = std::make_unique<VPNShellBridge>(*model, poster, shell.get(), clock);
        vpnBridge->wire();
        AccountServices services =
            AccountServices::assemble(auth, accounts, config, accountTelemetry, vpnPort, events, clock, clock);
        // A sign-in is held this long before it runs.
        services.prepareAuthentication = [this]() -> QCoro::Task<void> {
            if (preparationDelay > Nanoseconds::zero()) co_await clock.sleep(preparationDelay);
        };
        session = std::make_unique<AccountSession>(std::move(services));
        gate = std::make_unique<SessionConnectionGate>(*session, &vpnBridge->router());
        bridge = std::make_unique<AccountShellBridge>(
            *session, *gate, shell.get(), *vpnBridge, QStringLiteral("1.2.3"), [this]() -> QCoro::Task<void> {
                // What the VPN model's start had done by now.
                order.push_back("consents after " + std::to_string(nodes.catalogLoads) + " catalogue loads");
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

    void signIn(std::string uid, std::optional<std::string> email = std::nullopt) {
        auth.signIns = {AuthOutcome{accountProfile(std::move(uid), std::move(email)), false}};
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

TEST_F(AccountShellBridgeTest, AccountPagesCarryTheAccountCentresDialogLayer) {
    signIn("u1");
    AccountCenter center(*session);
    bridge->setAccountCenter(&center);
    bridge->setAccountPageMaker([](std::optional<DesignFrame>) -> QWidget* {
        auto* page = new QWidget;
        page->resize(900, 600);
        return page;
    });
    std::unique_ptr<QWidget> page(bridge->pageBuilder()(SidebarDestination::Me, std::nullopt));
    ASSERT_NE(page, nullptr);
    auto* overlay = page->findChild<AccountModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->geometry(), page->rect());
    EXPECT_FALSE(overlay->isCovering());
    center.closure().requestDelete();
    EXPECT_NE(overlay->confirmDialog(), nullptr);
    page.reset();
}

// The shell keeps a page while its destination stays; when the gate comes or
// goes for the page shown, the bridge has it built again, and only then.
TEST_F(AccountShellBridgeTest, TheShownPageIsBuiltAgainWhenTheGateComesOrGoes) {
    shell->select(SidebarDestination::VPN);
    std::int64_t revision = shell->state().pageRevision;
    signIn("u1");
    settle();
    EXPECT_EQ(shell->state().pageRevision, revision + 1) << "the waiting gate gives way to the VPN page";
    // Other changes of the session leave the page alone.
    shell->select(SidebarDestination::Browser);
    session->showToast(QStringLiteral("x"));
    settle();
    EXPECT_EQ(shell->state().pageRevision, revision + 1);
    // A revocation covers the whole content, the browser too.
    events.emit(SessionInvalidationReason::DeviceRevoked);
    advance(1s);
    settle();
    ASSERT_TRUE(std::holds_alternative<AccountSession::Recovery>(session->state().phase));
    EXPECT_EQ(shell->state().pageRevision, revision + 2);
    // Browsing on folds the gate: the browser comes back.
    bridge->continueBrowsing();
    settle();
    EXPECT_EQ(shell->state().pageRevision, revision + 3);
}

// Signed out on the account and security page: the gate's card takes the
// content area, and the title bar above it keeps the page's title with its
// link back to 个人中心, as the shell's title follows its page, not the
// account. The link leads to the profile page's title over the same card.
TEST_F(AccountShellBridgeTest, ASignOutOnTheSecurityPageLeavesItsTitleOverTheGate) {
    signIn("u1", "u1@example.com");
    accounts.profiles = {accountProfile("u1", "u1@example.com")};
    AccountCenter center(*session);
    bridge->setAccountCenter(&center);
    bridge->setAccountPageMaker([this, &center](std::optional<DesignFrame> frame) -> QWidget* {
        return new AccountPageView(
            center, *shell, frame, QStringLiteral("1.2.3"), [](const QString&) {}, clock);
    });
    MainShellView window(*shell, QStringLiteral("1.2.3"), bridge->pageBuilder());
    window.resize(1280, 800);
    window.show();
    shell->open(DesignFrame::M29);
    settle();
    ASSERT_NE(qobject_cast<AccountPageView*>(window.content()->page()), nullptr);
    auto* logout = window.content()->page()->findChild<QAbstractButton*>(QStringLiteral("security-logout"));
    ASSERT_NE(logout, nullptr);
    QTest::mouseClick(logout, Qt::LeftButton);
    ASSERT_TRUE(center.dialogs().shows(AccountModal::Kind::ConfirmLogout));
    auth.pending = SessionRecoveryReason::SignedOut;
    runTask(center.closure().logout());
    advance(1s);
    settle();

    ASSERT_TRUE(std::holds_alternative<AccountSession::Recovery>(session->state().phase));
    auto* gate = qobject_cast<SessionGateView*>(window.content()->page());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->titleLabel()->text(), QStringLiteral("已退出登录"));
    EXPECT_EQ(shell->currentFrame(), DesignFrame::M29);
    TitleBarView& bar = *window.titleBar();
    EXPECT_TRUE(bar.parentLink()->isVisible());
    EXPECT_EQ(bar.parentLink()->text(), QStringLiteral("个人中心"));
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("账号与安全"));
    EXPECT_LE(bar.mapTo(&window, QPoint(0, bar.height())).y(), window.content()->mapTo(&window, QPoint(0, 0)).y())
        << "the title bar lies above the content area, not under the card";
    EXPECT_TRUE(bar.isVisible());
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("account-signed-out-on-security")).isNull());

    QTest::mouseClick(bar.parentLink(), Qt::LeftButton);
    settle();
    EXPECT_EQ(shell->currentFrame(), DesignFrame::M21);
    EXPECT_FALSE(bar.parentLink()->isVisible());
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("个人中心"));
    ASSERT_NE(qobject_cast<SessionGateView*>(window.content()->page()), nullptr);
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("account-signed-out-on-profile")).isNull());
    window.hide();
}

// The login window through the bridge: one window, a model per opening.
struct AccountShellBridgeLoginTest : AccountShellBridgeTest {
    std::vector<QUrl> openedURLs;

    AccountShellBridgeLoginTest() {
        bridge->openURL = [this](const QUrl& url) {
            openedURLs.push_back(url);
            return true;
        };
    }
    ~AccountShellBridgeLoginTest() override {
        if (QWidget* window = bridge->loginWindow().window()) window->hide();
        settle();
    }

    QWidget* window() const { return bridge->loginWindow().window(); }
    LoginWindowView* view() const {
        auto* root = qobject_cast<LoginWindowRoot*>(bridge->loginWindow().content());
        return root ? root->view() : nullptr;
    }
    void enterRecovery(SessionRecoveryReason reason, std::optional<AccountDeletionNotice> notice = std::nullopt) {
        auth.pending = reason;
        auth.notice = notice;
        bridge->start([]() -> QCoro::Task<void> { co_return; });
        advance(1s);
        ASSERT_TRUE(std::holds_alternative<AccountSession::Recovery>(session->state().phase));
    }
};

TEST_F(AccountShellBridgeLoginTest, OpeningTwiceKeepsOneWindowWithANewModelEachTime) {
    signIn("u1");
    bridge->openLogin(LoginModel::SwitchAccount{true, false}, false);
    QWidget* first = window();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first, qiv::test::patienceMs));
    EXPECT_EQ(first->objectName(), QStringLiteral("login"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("登录 Qiv 浏览器"));
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(first->size(), QSize(900, 600));
    // Close and minimise, no maximise.
    std::vector<WindowControlButton::Role> roles;
    for (auto* button : first->findChildren<WindowControlButton*>()) roles.push_back(button->role());
    std::sort(roles.begin(), roles.end());
    EXPECT_EQ(roles, (std::vector{WindowControlButton::Role::Close, WindowControlButton::Role::Minimise}));
    LoginModel* model = bridge->loginModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->state().mode, LoginModel::Mode::Login);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(&view()->model(), model);

    first->move(first->pos() + QPoint(40, 30));
    const QPoint moved = first->pos();
    bridge->openLogin(LoginModel::Recovery{SessionRecoveryReason::SignedOut, {}}, true);
    EXPECT_EQ(window(), first);
    EXPECT_NE(bridge->loginModel(), model);
    EXPECT_EQ(bridge->loginModel()->state().mode, LoginModel::Mode::ResetPassword);
    EXPECT_EQ(&view()->model(), bridge->loginModel());
    EXPECT_EQ(first->pos(), moved) << "a window on screen keeps its place";
    EXPECT_EQ(first->size(), QSize(900, 600));
    settle();
}

TEST_F(AccountShellBridgeLoginTest, ClosingEmptiesTheSecretsAndKeepsTheModel) {
    signIn("u1");
    bridge->openLogin(LoginModel::SwitchAccount{true, false}, false);
    LoginModel* model = bridge->loginModel();
    model->setEmail(QStringLiteral("a@example.com"));
    model->setPassword(QStringLiteral("Secret123"));
    model->setCode(QStringLiteral("123456"));
    model->setNewPassword(QStringLiteral("NewPass123"));
    EXPECT_EQ(view()->passwordField()->lineEdit()->text(), QStringLiteral("Secret123"));
    // The window's own close button.
    auto buttons = window()->findChildren<WindowControlButton*>();
    auto close = std::find_if(buttons.begin(), buttons.end(),
                              [](auto* b) { return b->role() == WindowControlButton::Role::Close; });
    ASSERT_NE(close, buttons.end());
    QTest::mouseClick(*close, Qt::LeftButton);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(bridge->loginModel(), model);
    EXPECT_TRUE(model->state().password.isEmpty());
    EXPECT_TRUE(model->state().code.isEmpty());
    EXPECT_TRUE(model->state().newPassword.isEmpty());
    EXPECT_EQ(model->state().email, QStringLiteral("a@example.com"));
    EXPECT_EQ(&bridge->ensureLoginModel(), model);
    // The view's field followed the wipe.
    EXPECT_TRUE(view()->passwordField()->lineEdit()->text().isEmpty());
}

TEST_F(AccountShellBridgeLoginTest, AnEnsuredModelTakesItsContextFromTheSession) {
    signIn("u1");
    LoginModel& signedIn = bridge->ensureLoginModel();
    EXPECT_EQ(signedIn.state().context, (LoginModel::Context{LoginModel::SwitchAccount{false, false}}));
    EXPECT_EQ(window(), nullptr) << "no window is shown";
}

// The root shown before any opening asks for a model and then shows its view.
TEST_F(AccountShellBridgeLoginTest, ARootWithoutAModelAsksForOneOnceShown) {
    signIn("u1");
    LoginWindowRoot root(*bridge);
    EXPECT_EQ(root.view(), nullptr);
    EXPECT_EQ(bridge->loginModel(), nullptr) << "nothing asked before it is shown";
    root.resize(900, 600);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root, qiv::test::patienceMs));
    settle();
    ASSERT_NE(bridge->loginModel(), nullptr);
    ASSERT_NE(root.view(), nullptr);
    EXPECT_EQ(&root.view()->model(), bridge->loginModel());
}

TEST_F(AccountShellBridgeLoginTest, AnEnsuredModelInARecoveryTakesItsReasonAndNotice) {
    enterRecovery(SessionRecoveryReason::AccountDeleted, AccountDeletionNotice::NotCompleted);
    EXPECT_EQ(bridge->ensureLoginModel().state().context,
              (LoginModel::Context{
                  LoginModel::Recovery{SessionRecoveryReason::AccountDeleted, AccountDeletionNotice::NotCompleted}}));
}

TEST_F(AccountShellBridgeLoginTest, TheGatesLoginButtonOpensTheRecoveryItShows) {
    enterRecovery(SessionRecoveryReason::DeviceRevoked);
    std::unique_ptr<QWidget> page(bridge->pageBuilder()(SidebarDestination::VPN, std::nullopt));
    auto* gate = qobject_cast<SessionGateView*>(page.get());
    ASSERT_NE(gate, nullptr);
    page->resize(900, 640);
    page->show();
    ASSERT_TRUE(gate->loginButton()->isVisible());
    QTest::mouseClick(gate->loginButton(), Qt::LeftButton);
    ASSERT_NE(bridge->loginModel(), nullptr);
    EXPECT_EQ(bridge->loginModel()->state().context,
              (LoginModel::Context{LoginModel::Recovery{SessionRecoveryReason::DeviceRevoked, std::nullopt}}));
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    page.reset();
    settle();
}

TEST_F(AccountShellBridgeLoginTest, ASignInClosesTheWindowSelectsTheAccountAndShowsTheText) {
    signIn("u1");
    bridge->openLogin(LoginModel::SwitchAccount{true, false}, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), qiv::test::patienceMs));
    LoginModel* model = bridge->loginModel();
    model->setEmail(QStringLiteral("a@example.com"));
    model->setPassword(QStringLiteral("Secret123"));
    model->setAgreementAccepted(true);
    runTask(model->submit(false, false));
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(shell->state().selection, SidebarDestination::Me);
    EXPECT_EQ(session->state().toast, QStringLiteral("登录成功"));
    EXPECT_EQ(session->profile()->uid, "u-mail");
    settle();
}

// The login window opened again while its sign-in runs: the sign-in keeps
// its model, so when it ends the window closes and says so.
TEST_F(AccountShellBridgeLoginTest, OpeningAgainWhileASignInRunsKeepsThatSignIn) {
    signIn("u1");
    bridge->openLogin(LoginModel::SwitchAccount{true, false}, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), qiv::test::patienceMs));
    LoginModel* model = bridge->loginModel();
    model->setEmail(QStringLiteral("a@example.com"));
    model->setPassword(QStringLiteral("Secret123"));
    model->setAgreementAccepted(true);
    preparationDelay = 5s;
    bool ended = false;
    spawn([model, &ended]() -> QCoro::Task<void> {
        co_await model->submit(false, false);
        ended = true;
    });
    settle();
    ASSERT_TRUE(model->state().isSubmitting);
    // Another way in to the login window while it is open.
    bridge->openLogin(LoginModel::SwitchAccount{true, false}, false);
    EXPECT_EQ(bridge->loginModel(), model);
    EXPECT_TRUE(window()->isVisible());
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(&view()->model(), model);
    advance(5s);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(session->state().toast, QStringLiteral("登录成功"));
    EXPECT_EQ(session->profile()->uid, "u-mail");
    // Once it ended, an opening makes a fresh model again.
    bridge->openLogin(LoginModel::SwitchAccount{true, false}, false);
    EXPECT_NE(bridge->loginModel(), model);
    settle();
}

TEST_F(AccountShellBridgeLoginTest, TheLegalLinksAreTheConfiguredCheckedAddresses) {
    AppConfig held = AppConfig::defaults();
    held.items[AppConfig::Key::legalTermsURL] = ConfigValue::fromString("https://www.qiv.example/legal/terms");
    // Not an allowed scheme: no link.
    held.items[AppConfig::Key::legalPrivacyPolicyURL] = ConfigValue::fromString("http://www.qiv.example/legal/privacy");
    config.held = held;
    signIn("u1");
    settle();
    EXPECT_EQ(bridge->legalURLs().terms, QUrl(QStringLiteral("https://www.qiv.example/legal/terms")));
    EXPECT_EQ(bridge->legalURLs().privacy, std::nullopt);

    bridge->openLogin(LoginModel::SwitchAccount{true, false}, false);
    settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(view()->privacyText()->isVisible());
    QTest::mouseClick(view()->termsLink(), Qt::LeftButton);
    EXPECT_EQ(openedURLs, (std::vector<QUrl>{QUrl(QStringLiteral("https://www.qiv.example/legal/terms"))}));
    // A link that comes later reaches the open window in place.
    held.items[AppConfig::Key::legalPrivacyPolicyURL] =
        ConfigValue::fromString("https://www.qiv.example/legal/privacy");
    config.held = held;
    LoginWindowView* before = view();
    runTask(bridge->loadLegalURLs());
    EXPECT_EQ(view(), before);
    EXPECT_TRUE(view()->privacyLink()->isVisible());
}

}  // namespace
}  // namespace qiv::test
