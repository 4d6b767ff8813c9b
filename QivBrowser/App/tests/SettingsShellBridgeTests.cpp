#include "QivBrowser/App/Bridges/AccountShellBridge.h"
#include "QivBrowser/App/Bridges/SettingsShellBridge.h"
#include "QivBrowser/App/Bridges/VPNConnectionRouter.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"

#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Session/SessionConnectionGate.h"
#include "DomainKit/tests/AccountFakes.h"
#include "SettingsFeature/Views/Router/SettingsPagesView.h"
#include "SettingsFeature/tests/SettingsFeatureFakes.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/tests/ShellFakes.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/Settle.h"
#include "VPNFeature/tests/VPNModelFixture.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

// The account session and the VPN model over scripted ports on one manual
// clock, joined to a settings feature on fakes by the three bridges.
struct SettingsShellBridgeTest : VPNModelFixture {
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
    SettingsFeatureFakeWorld world;
    std::unique_ptr<SettingsFeature> feature;
    std::unique_ptr<VPNShellBridge> vpnBridge;
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<SessionConnectionGate> gate;
    std::unique_ptr<AccountShellBridge> account;
    std::unique_ptr<SettingsShellBridge> bridge;
    // What the window actions saw.
    bool tray = true;
    bool quitting = false;
    int hides = 0;
    int quits = 0;
    std::vector<std::function<void()>> hints;
    // What reached the application's opener, and its answer.
    std::vector<QUrl> opened;
    bool openerOpens = true;

    SettingsShellBridgeTest() {
        build(AccountShellBridge::withAccountHooks(
            VPNShellBridge::withShellHooks(hooks(), [this] { return vpnBridge.get(); }),
            [this] { return account.get(); }));
        vpnBridge = std::make_unique<VPNShellBridge>(*model, poster, shell.get(), clock);
        vpnBridge->wire();
        AccountServices services =
            AccountServices::assemble(auth, accounts, config, accountTelemetry, vpnPort, events, clock, clock);
        services.prepareAuthentication = []() -> QCoro::Task<void> { co_return; };
        session = std::make_unique<AccountSession>(std::move(services));
        gate = std::make_unique<SessionConnectionGate>(*session, &vpnBridge->router());
        account = std::make_unique<AccountShellBridge>(*session, *gate, shell.get(), *vpnBridge,
                                                       QStringLiteral("1.2.3"), nullptr);
        account->wire(&poster);
        feature = world.make();
        makeBridge();
    }
    ~SettingsShellBridgeTest() override {
        bridge.reset();
        account.reset();
        gate.reset();
        session.reset();
        vpnBridge.reset();
        feature.reset();
        settle();
    }

    // A bridge as a launch makes it: its window of 120 seconds starts now.
    void makeBridge() {
        bridge.reset();
        bridge = std::make_unique<SettingsShellBridge>(
            *feature, shell.get(), *account, vpnBridge.get(), clock,
            SettingsShellBridge::Options{.launchClock = &clock, .openExternally = [this](const QUrl& url) {
                                             opened.push_back(url);
                                             return openerOpens;
                                         }});
        bridge->setWindowActions({
            .hasTray = [this] { return tray; },
            .hideMainWindow = [this] { ++hides; },
            .quit = [this] { ++quits; },
            .terminating = [this] { return quitting; },
            .showCloseHint = [this](std::function<void()> quitInstead) { hints.push_back(std::move(quitInstead)); },
        });
        bridge->wire();
    }

    void signIn(std::string uid) {
        auth.signIns = {AuthOutcome{accountProfile(std::move(uid)), false}};
        account->start([]() -> QCoro::Task<void> { co_return; });
        advance(1s);
        ASSERT_TRUE(session->isSignedIn());
    }

    void authorize() {
        TunnelAuthorizationStatus status;
        status.tunnelProgram = TunnelProgramApproval::approved();
        status.vpnConfigurationInstalled = true;
        tunnel.authorizations.yield(status);
        advance(200ms);
    }

    int systemConnectAttempts() const {
        int count = 0;
        for (const TelemetryEvent& event : telemetry.events) {
            if (event.type != TelemetryEvent::EventType::VpnConnectAttempt) continue;
            const auto trigger = event.props.find(TelemetryEvent::PropKey::trigger);
            if (trigger != event.props.end() && trigger->second == TelemetryEvent::PropValue(std::string("system")))
                ++count;
        }
        return count;
    }
};

// Signing in is announced to the feature once, however often the session
// changes; the snapshot is written only when it really changes.
TEST_F(SettingsShellBridgeTest, OneAnnouncementAndTheSnapshotOnlyOnAChange) {
    std::vector<std::optional<std::string>> announced;
    QObject::connect(&feature->settings(), &SettingsModel::changed, [&] {
        if (announced.empty() || announced.back() != feature->settings().accountId())
            announced.push_back(feature->settings().accountId());
    });
    signIn("u1");
    EXPECT_EQ(bridge->currentAccountId(), "u1");
    EXPECT_EQ(announced, (std::vector<std::optional<std::string>>{"u1"}));
    Q_EMIT session->changed();
    EXPECT_EQ(announced.size(), 1u);

    int changes = 0;
    QObject::connect(&feature->settings(), &SettingsModel::changed, [&] { ++changes; });
    Q_EMIT model->changed();
    advance(100ms);
    EXPECT_EQ(changes, 0) << "nothing changed";
    EXPECT_FALSE(feature->settings().connection().authorized);
    authorize();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(feature->settings().connection().authorized);
    EXPECT_FALSE(feature->settings().connection().connected);
}

struct SettingsBridgeAutoConnectCase {
    const char* name;
    bool switchOn;
    Nanoseconds authorizedAfter;
    bool tunnelAlreadyUp;
    int connects;
};

// The launch's decision as the bridge feeds it the VPN model's and the session's facts.
class LaunchAutoConnectTest : public SettingsShellBridgeTest,
                              public ::testing::WithParamInterface<SettingsBridgeAutoConnectCase> {};

// Once per process, inside the launch's 120 seconds, with the trigger
// "system", never over a tunnel already up; missing facts wait.
TEST_P(LaunchAutoConnectTest, DecidesOnceInsideTheWindow) {
    const auto& c = GetParam();
    if (c.switchOn) world.store.setAutoConnectAccounts({"u1"});
    nodes.profiles.push_back(tunnelProfile(Node{}));
    signIn("u1");
    if (c.tunnelAlreadyUp) {
        tunnel.report(VPNStatus::connected(clock.now()));
        advance(200ms);
    }
    advance(c.authorizedAfter);
    EXPECT_FALSE(bridge->autoConnect().decided()) << "waits while the authorization is unknown";
    authorize();
    EXPECT_TRUE(bridge->autoConnect().decided());
    EXPECT_EQ(systemConnectAttempts(), c.connects);
    // Decided once: later changes ask nothing again.
    Q_EMIT model->changed();
    advance(1s);
    EXPECT_EQ(systemConnectAttempts(), c.connects);
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchAutoConnectTest,
                         ::testing::Values(SettingsBridgeAutoConnectCase{"AuthorizedAfter30s", true, 30s, false, 1},
                                           SettingsBridgeAutoConnectCase{"AuthorizedAfter121s", true, 121s, false, 0},
                                           SettingsBridgeAutoConnectCase{"SwitchOff", false, 30s, false, 0},
                                           SettingsBridgeAutoConnectCase{"TunnelAlreadyUp", true, 10s, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every settings link goes to the application's one opener, and only the
// links that may leave the application; its answer is the link's.
TEST_F(SettingsShellBridgeTest, SettingsLinksGoThroughTheApplicationsOpener) {
    const QUrl help(QStringLiteral("https://example.com/help"));
    const QUrl mail(QStringLiteral("mailto:support@example.com"));
    EXPECT_TRUE(feature->openURL()(help));
    EXPECT_TRUE(feature->openURL()(mail));
    EXPECT_FALSE(feature->openURL()(QUrl(QStringLiteral("mailto:support@example.com?subject=x"))));
    EXPECT_FALSE(feature->openURL()(QUrl(QStringLiteral("http://example.com"))));
    EXPECT_EQ(opened, (std::vector<QUrl>{help, mail}));
    openerOpens = false;
    EXPECT_FALSE(feature->openURL()(help)) << "the opener's failure is the link's";
    EXPECT_EQ(opened.size(), 3u);

    // The invitation's share mail takes the same road; a failure becomes its toast.
    world.operations->inviteSteps.push_back({.value = OperationsInvite{"QIVDM1", 1, false, {}}});
    runTask(feature->invite().appear());
    const std::optional<QUrl> share = feature->invite().shareMailURL();
    ASSERT_TRUE(share);
    opened.clear();
    openerOpens = true;
    feature->invite().shareByMail();
    EXPECT_EQ(opened, std::vector<QUrl>{*share});
    EXPECT_FALSE(feature->invite().toast());
    openerOpens = false;
    feature->invite().shareByMail();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(feature->invite().toast(), QStringLiteral("未设置邮件程序，可复制分享文字后发送"));
}

// "立即更新" without a browser of the desktop's: this application is one, so
// the download page opens in a new tab of its own browser, not a toast.
TEST_F(SettingsShellBridgeTest, AnUpdatePageTheDesktopCannotOpenOpensInANewTab) {
    QStringList log;
    FakeBrowserRouter router(log);
    shell->setBrowser(&router);
    shell->select(SidebarDestination::Me);
    world.config.fetched =
        AppConfig::resolved({{"app.latest_build", ConfigValue::fromInt(46)},
                             {"link.download_page_url", ConfigValue::fromString("https://qiv.example/download")}},
                            std::nullopt, 300);
    runTask(feature->about().checkUpdate());
    openerOpens = false;
    feature->about().confirmUpdate();
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://qiv.example/download"))});
    EXPECT_EQ(log, QStringList{QStringLiteral("openInput:https://qiv.example/download")});
    EXPECT_EQ(shell->state().selection, SidebarDestination::Browser);
    EXPECT_EQ(feature->about().toast(), std::nullopt);
    shell->setBrowser(nullptr);
}

TEST_F(SettingsShellBridgeTest, ThePageBuilderServesTheSettingsFramesUnderMe) {
    signIn("u1");
    ShellPageBuilder builder = bridge->pageBuilder();
    std::unique_ptr<QWidget> settings(builder(SidebarDestination::Me, DesignFrame::M10));
    EXPECT_NE(qobject_cast<SettingsPagesView*>(settings.get()), nullptr);
    std::unique_ptr<QWidget> about(builder(SidebarDestination::Me, DesignFrame::M23));
    EXPECT_NE(qobject_cast<SettingsPagesView*>(about.get()), nullptr);
    EXPECT_EQ(builder(SidebarDestination::Me, DesignFrame::M21), nullptr);
    EXPECT_EQ(builder(SidebarDestination::Me, std::nullopt), nullptr);
    EXPECT_EQ(builder(SidebarDestination::VPN, DesignFrame::M10), nullptr);
    // The feature's hooks open pages in the shell.
    feature->settings().select(SettingsSection::About);
    EXPECT_EQ(shell->currentFrame(), DesignFrame::M23);
    EXPECT_EQ(shell->state().selection, SidebarDestination::Me);
}

// The support commands, signed out and in: the update check's notice or the
// about page, the diagnostics prompt only for an account, the legal links.
TEST_F(SettingsShellBridgeTest, TheSupportCommands) {
    EXPECT_EQ(shell->support(), bridge.get()) << "the bridge is the shell's support router";
    std::vector<std::pair<AboutModel::UpdateNotice, std::function<void()>>> notices;
    int mainWindowShown = 0;
    bridge->setWindowActions({
        .showMainWindow = [&] { ++mainWindowShown; },
        .showUpdateNotice = [&](const AboutModel::UpdateNotice& notice,
                                std::function<void()> confirm) { notices.emplace_back(notice, std::move(confirm)); },
    });
    std::vector<QUrl> opened;
    feature->setOpenURL([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    world.config.fetched =
        AppConfig::resolved({{"app.latest_build", ConfigValue::fromInt(46)},
                             {"app.latest_version_name", ConfigValue::fromString("2.0")},
                             {"link.download_page_url", ConfigValue::fromString("https://qiv.example/download")}},
                            std::nullopt, 300);

    EXPECT_FALSE(bridge->perform(ShellCommand::CheckForUpdates));
    settle();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, AboutModel::UpdateNotice(QStringLiteral("发现新版本 v2.0"),
                                                         QStringLiteral("建议更新到最新版本以获得更好的体验。"), true));
    notices[0].second();
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://qiv.example/download"))})
        << "no updater: the download page";
    world.config.fetched = AppConfig::resolved({{"app.latest_build", ConfigValue::fromInt(45)}}, std::nullopt, 300);
    EXPECT_FALSE(bridge->perform(ShellCommand::CheckForUpdates));
    settle();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].first, AboutModel::UpdateNotice(QStringLiteral("当前已是最新版本"), std::nullopt, false));

    EXPECT_TRUE(bridge->perform(ShellCommand::UploadDiagnostics));
    EXPECT_EQ(shell->currentFrame(), DesignFrame::M23);
    EXPECT_EQ(feature->about().prompt(), std::nullopt) << "no report without an account";
    EXPECT_FALSE(bridge->perform(ShellCommand::TermsOfService));
    settle();
    EXPECT_EQ(mainWindowShown, 1) << "no terms configured: the about page tells why";
    EXPECT_FALSE(bridge->perform(ShellCommand::Faq));

    signIn("u1");
    shell->select(SidebarDestination::Browser);
    EXPECT_TRUE(bridge->perform(ShellCommand::CheckForUpdates));
    EXPECT_EQ(shell->currentFrame(), DesignFrame::M23);
    settle();
    EXPECT_EQ(notices.size(), 2u) << "signed in, the page answers";
    EXPECT_EQ(feature->about().toast(), QStringLiteral("当前已是最新版本"));
    EXPECT_TRUE(bridge->perform(ShellCommand::UploadDiagnostics));
    ASSERT_TRUE(feature->about().prompt().has_value());
    EXPECT_EQ(feature->about().prompt()->kind, AboutModel::Prompt::Kind::Diagnostics);
    EXPECT_TRUE(feature->about().prompt()->text.contains(QStringLiteral("\"vpn_state\": \"idle\"")));
    feature->about().dismissPrompt();
}

// The snapshot: "unavailable" without the VPN bridge, "unknown" while reasserting.
TEST_F(SettingsShellBridgeTest, TheDiagnosticsSnapshot) {
    EXPECT_EQ(bridge->diagnosticsSnapshot().vpnState, "idle");
    EXPECT_EQ(bridge->diagnosticsSnapshot().vpnAuthorized, std::nullopt) << "the authorization is not known yet";
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    EXPECT_EQ(bridge->diagnosticsSnapshot().vpnState, "connected");
    tunnel.report(VPNStatus::reasserting());
    settle();
    EXPECT_EQ(bridge->diagnosticsSnapshot().vpnState, "unknown");

    SettingsShellBridge alone(*feature, shell.get(), *account, nullptr, clock);
    EXPECT_EQ(alone.diagnosticsSnapshot(), (DiagnosticsSnapshot{"unavailable", std::nullopt, std::nullopt}));
    tunnel.report(VPNStatus::disconnected());
    settle();
}

// The notice box: "立即更新" and "稍后" with an update, else only "好"; it does not block.
TEST(SettingsShellBridgeNoticeBox, TheButtonsFollowTheOffer) {
    for (const bool offers : {true, false}) {
        int confirmed = 0;
        const AboutModel::UpdateNotice notice(
            offers ? QStringLiteral("发现新版本 v2.0") : QStringLiteral("当前已是最新版本"), std::nullopt, offers);
        QPointer<QWidget> box = SettingsShellBridge::showUpdateNoticeBox(notice, [&] { ++confirmed; });
        ASSERT_TRUE(box);
        auto* message = qobject_cast<QMessageBox*>(box.data());
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->isVisible()) << "shown without waiting";
        EXPECT_EQ(message->text(), notice.title);
        QStringList titles;
        for (QAbstractButton* button : message->buttons()) titles.push_back(button->text());
        titles.sort();
        QStringList expected = offers ? QStringList{QStringLiteral("立即更新"), QStringLiteral("稍后")}
                                      : QStringList{QStringLiteral("好")};
        expected.sort();
        EXPECT_EQ(titles, expected);
        showAndGrab(*message, offers ? QStringLiteral("update-notice-offer") : QStringLiteral("update-notice-latest"));
        QAbstractButton* first = message->buttons().isEmpty() ? nullptr : message->defaultButton();
        ASSERT_NE(first, nullptr);
        first->click();
        for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
        EXPECT_EQ(confirmed, offers ? 1 : 0);
        if (box) delete box.data();
    }
}

// A notice's link in the shell: a page, a destination, text for the
// browser's router in the browser, or an address for the opener; nothing
// breaks without a shell or router.
TEST(SettingsShellBridgeMessageLinkTest, EachActionReachesTheShell) {
    InMemorySidebarPreferenceStore preferences;
    ShellState shell(preferences, ShellAccountSummary::placeholder(), SidebarDestination::Me, 1280);
    std::vector<QUrl> opened;
    const ExternalLinkPolicy::OpenURL open = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    SettingsShellBridge::performMessageLink(&shell, MessageLinkAction::frame(DesignFrame::M03), open);
    EXPECT_EQ(shell.currentFrame(), DesignFrame::M03);
    SettingsShellBridge::performMessageLink(&shell, MessageLinkAction::sidebar(SidebarDestination::Me), open);
    EXPECT_EQ(shell.state().selection, SidebarDestination::Me);
    SettingsShellBridge::performMessageLink(&shell, MessageLinkAction::browserInput(QStringLiteral("天气")), open);
    EXPECT_EQ(shell.state().selection, SidebarDestination::Browser) << "without a router the browser still shows";
    QStringList log;
    FakeBrowserRouter router(log);
    shell.setBrowser(&router);
    shell.select(SidebarDestination::Me);
    SettingsShellBridge::performMessageLink(&shell, MessageLinkAction::browserInput(QStringLiteral("天气")), open);
    EXPECT_EQ(shell.state().selection, SidebarDestination::Browser);
    EXPECT_EQ(log, QStringList{QStringLiteral("openInput:天气")});
    SettingsShellBridge::performMessageLink(nullptr, MessageLinkAction::browserInput(QStringLiteral("x")), open);
    EXPECT_TRUE(opened.empty());
    const QUrl page(QStringLiteral("https://example.com/notice"));
    int unopened = 0;
    const auto count = [&unopened] { ++unopened; };
    SettingsShellBridge::performMessageLink(nullptr, MessageLinkAction::external(page), open, count);
    EXPECT_EQ(opened, std::vector<QUrl>{page}) << "an address goes to the opener given";
    EXPECT_EQ(unopened, 0);
    const ExternalLinkPolicy::OpenURL refuse = [](const QUrl&) { return false; };
    SettingsShellBridge::performMessageLink(nullptr, MessageLinkAction::external(page), refuse, count);
    SettingsShellBridge::performMessageLink(nullptr, MessageLinkAction::external(page), nullptr, count);
    EXPECT_EQ(unopened, 2) << "an address that could not be opened is reported";
}

// The window actions reach the close behaviour: without a tray, closing quits.
TEST_F(SettingsShellBridgeTest, TheWindowActionsReachTheCloseBehaviour) {
    tray = false;
    bridge->closing().mainWindowClosed();
    settle();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(hides, 0);
}

// The invitation's QR code is saved through the bridge's dialog; the bridge
// going away while it is open closes it, and the invitation hears nothing.
TEST_F(SettingsShellBridgeTest, TheBridgeGoingAwayWhileTheSaveDialogIsOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto save = feature->invite().saveQR(QByteArray("\x89PNG\r\n\x1a\n", 8));
    QPointer<QFileDialog> dialog = bridge->pngSave().dialog();
    ASSERT_TRUE(dialog) << "the dialog is up and the caller goes on";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, qiv::test::patienceMs));
    const QString path = dir.filePath(QStringLiteral("qr.png"));
    dialog->setDirectory(dir.path());
    dialog->selectFile(QStringLiteral("qr.png"));
    bridge.reset();
    EXPECT_TRUE(dialog.isNull());
    runTask(std::move(save));
    settle();
    EXPECT_EQ(feature->invite().toast(), std::nullopt) << "neither saved nor failed";
    EXPECT_FALSE(QFile::exists(path));

    // A new bridge saves again, and the invitation hears the answer.
    makeBridge();
    save = feature->invite().saveQR(QByteArray("\x89PNG\r\n\x1a\n", 8));
    dialog = bridge->pngSave().dialog();
    ASSERT_TRUE(dialog);
    dialog->setDirectory(dir.path());
    dialog->selectFile(QStringLiteral("qr.png"));
    static_cast<QDialog*>(dialog.data())->accept();
    runTask(std::move(save));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(feature->invite().toast(), QStringLiteral("二维码图片已保存"));
}

// Signing in loads the notices; the shell's badge follows the unread count
// (every category), and the invitation's copy reaches the clipboard.
TEST_F(SettingsShellBridgeTest, SignInLoadsTheMessagesAndTheBadgeFollows) {
    std::vector<OperationsContent> notices(3);
    for (int i = 0; i < 3; ++i) {
        notices[i].id = "n" + std::to_string(i);
        notices[i].title = "通知";
        notices[i].read = i == 0;
        notices[i].category = i == 2 ? OperationsNoticeCategory::Node : OperationsNoticeCategory::System;
    }
    world.operations->contentSteps.push_back({.value = OperationsContentPage{notices, {}}});
    EXPECT_EQ(shell->state().unreadMessages, 0);
    signIn("u1");
    settle();
    EXPECT_EQ(world.operations->contentCalls.size(), 1u);
    EXPECT_EQ(feature->messages().loadState(), MessagesModel::LoadState::loaded());
    EXPECT_EQ(shell->state().unreadMessages, 2);
    feature->messages().filter(OperationsNoticeCategory::System);
    EXPECT_EQ(shell->state().unreadMessages, 2) << "the filter changes nothing";

    feature->invite().setCopy([](const QString&) {});
    QGuiApplication::clipboard()->clear();
    bridge.reset();
    makeBridge();
    world.operations->inviteSteps.push_back({.value = OperationsInvite{"QIV7A2", 0, false, {}}});
    runTask(feature->invite().load());
    feature->invite().copyCode();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("QIV7A2"));
}

}  // namespace
}  // namespace qiv::test
