#include "QivBrowser/App/AppScenes.h"
#include "SettingsFeature/Promotions/PromotionProbes.h"

#include "AccountFeature/AccountSession.h"
#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "BrowserFeature/Stores/BrowserStoreNotice.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"
#include "BrowserFeature/Views/Pages/Library/BrowserLibraryPageView.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "QivBrowser/App/AppContainer.h"
#include "QivBrowser/App/AppServiceGraph.h"
#include "QivBrowser/App/BrowserShellBridge.h"
#include "QivBrowser/App/SettingsShellBridge.h"
#include "QivBrowser/App/VPNShellBridge.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"
#include "QivBrowser/Lifecycle/AppDelegate.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "SettingsFeature/Views/Kit/SettingsSelect.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellContentView.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/MenuBar/MenuBarItem.h"
#include "ShellFeature/Views/MenuBar/TrayHostProbe.h"
#include "ShellFeature/Views/Menus/ShellCommands.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNSystem/Extension/SystemExtensionControlling.h"
#include "VPNSystem/tests/NotificationTestBus.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace qiv::test {
namespace {

// The system's approval of the tunnel program, as an installed program has it.
struct AppScenesApprovedProgram final : SystemExtensionControlling {
    QCoro::Task<std::optional<std::vector<SystemExtensionRecord>>> queryRecords() override {
        co_return std::vector<SystemExtensionRecord>{{SystemExtensionVersion{"1", "0.1.0"}, true, false, false}};
    }
    QCoro::Task<SystemExtensionApproval> activate(std::function<void(SystemExtensionApproval)>, CancelToken) override {
        co_return SystemExtensionApproval::approved();
    }
};

// Promotions stay out of these windows: the application never reads as in front to them.
struct AppScenesNoPromotions final : PromotionProbes {
    bool isApplicationActive() const override { return false; }
    bool isUserTyping() const override { return false; }
};

// The scenes over the container the container's own tests build (the
// development backend on 127.0.0.1, the session's keyring, no tunnel program,
// the scripted browser engine, the manual clock for every wait), in real
// windows, with a delegate whose ending of the event loop and refusals are
// recorded instead.
struct AppScenesTest : ::testing::Test {
    ManualClock clock;
    RunningDevBackend backend{clock};
    TemporaryFolder folder;
    InMemoryKeyValueStore settings;
    AppScenesApprovedProgram extensions;
    AppScenesNoPromotions noPromotions;
    int terminations = 0;
    QStringList refusals;
    AppDelegate delegate{
        AppDelegate::Options{.terminate = [this] { ++terminations; },
                             .alert = [this](const QString& title, const QString&) { refusals << title; },
                             .hasTray = {}}};
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<AppScenes> scenes;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    AppScenesTest() {
        // The configuration cache goes below the data folder.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string()));
        delegate.willFinishLaunching();
    }
    ~AppScenesTest() override {
        scenes.reset();
        if (container) runTask(container->stopBackgroundWork());
        container.reset();
        // Work that outlived its owner sleeps on the manual clock: waking it lets it see its owner gone and end.
        for (int step = 0; step < 20; ++step) {
            clock.advance(std::chrono::seconds(5));
            QCoreApplication::processEvents();
        }
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

    AppBundle bundle() const {
        AppBundle bundle;
        bundle.identifier = "com.example.qiv.scenes." + std::to_string(::getpid());
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        bundle.info[AppBundle::shortVersionKey] = QStringLiteral("1.2.3");
        return bundle;
    }

    // The container and its scenes, as the program builds them; no tray host
    // anywhere unless `trayHostExists` says there is one.
    void build(
        SingleInstanceGuard* instance = nullptr, std::function<bool()> trayHostExists = [] { return false; },
        const std::function<void(AppContainer::Options&)>& adjust = {}) {
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.extensions = &extensions;
        services.installPrefix = folder.path() / "prefix";
        AppContainer::Options options{
            .services = services, .notifications = {}, .browserEngine = scriptedBrowserEngine()};
        options.promotionProbes = &noPromotions;
        if (adjust) adjust(options);
        container = std::make_unique<AppContainer>(settings, bundle(), std::move(options));
        scenes = std::make_unique<AppScenes>(
            *container, delegate,
            AppScenes::Options{.sleeper = &clock, .trayHostExists = std::move(trayHostExists), .instance = instance});
        ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    }

    // The main window shown by the launch check, active, with the tray decided.
    void launch() {
        scenes->start();
        MainWindow& window = scenes->window();
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // No host ever: the icon is made once the wait for one is over.
        ASSERT_TRUE(spinUntil([&] {
            clock.advance(std::chrono::milliseconds(250));
            return scenes->tray().trayIcon() != nullptr;
        }));
        QCoreApplication::processEvents();
    }

    void screenshot(const QString& name) { EXPECT_FALSE(showAndGrab(scenes->window(), name).isNull()); }

    // An incognito window beside the main window: another window of the application.
    IncognitoWindow* openIncognitoWindow() {
        IncognitoWindowController& incognito = container->browserBridge().incognito();
        incognito.open(QUrl(QStringLiteral("https://private.example.test/")));
        IncognitoWindow* window = incognito.window();
        if (window) window->show();
        return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }

    // The title bar's menu button is there and opens the nine menus.
    void expectTheMenuButtonOpensTheMenus() {
        EXPECT_EQ(scenes->menuBar(), nullptr) << "no desktop menu bar without a registrar";
        QAbstractButton* menuButton = scenes->shellView().titleBar()->menuButton();
        ASSERT_NE(menuButton, nullptr);
        EXPECT_TRUE(menuButton->isVisible());
        QMenu* menus = scenes->commands().compactMenu();
        EXPECT_EQ(menus->actions().size(), 9);
        QTest::mouseClick(menuButton, Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return menus->isVisible(); }));
        menus->hide();
    }
};

// The launch shows the main window over the shell's view, adopted by the
// delegate; the application's shortcuts, pressed on it, reach the shell and
// the browser; with no tray the title bar carries the menus and the delegate
// knows the item is not shown.
TEST_F(AppScenesTest, LaunchShowsTheMainWindowWhoseKeysReachTheShellAndTheBrowser) {
    ASSERT_NO_FATAL_FAILURE(build());
    EXPECT_FALSE(scenes->window().isVisible()) << "nothing shows before the launch";
    ASSERT_NO_FATAL_FAILURE(launch());
    MainWindow& window = scenes->window();
    EXPECT_EQ(window.content(), &scenes->shellView());
    EXPECT_EQ(delegate.chrome().window(), &window);
    EXPECT_TRUE(delegate.windowPresenter().openedAtLaunch());
    EXPECT_TRUE(window.actions().contains(scenes->commands().action(ShellCommand::NewTab)));
    screenshot(QStringLiteral("app-scenes-launched"));

    ShellState& shell = container->shell();
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(shell.state().selection, SidebarDestination::Collections);
    ASSERT_TRUE(spinUntil([&] { return window.findChild<BrowserLibraryPageView*>() != nullptr; }));
    EXPECT_TRUE(window.findChild<BrowserLibraryPageView*>()->isVisible());
    screenshot(QStringLiteral("app-scenes-collections-by-key"));

    // A web page first, so that a new tab is really one more.
    BrowserSession& browser = container->browser();
    browser.submit(QStringLiteral("https://web.example.test/"), BrowserOpenDisposition::CurrentTab);
    const auto tabs = browser.normalTabs().size();
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(browser.normalTabs().size(), tabs + 1);
    EXPECT_EQ(shell.state().selection, SidebarDestination::Browser);
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(shell.state().selection, SidebarDestination::VPN);
    screenshot(QStringLiteral("app-scenes-vpn-by-key"));

    // No tray shows the item: the menus sit in the title bar, and the delegate knows.
    EXPECT_FALSE(scenes->tray().hasTray());
    expectTheMenuButtonOpensTheMenus();
}

// Without a tray, hiding minimises every window of the application, so the
// desktop's task bar brings them back and no process is left unseen; Ctrl+H,
// pressed by habit, shows the history and hides nothing.
TEST_F(AppScenesTest, HidingWithoutATrayMinimisesEveryWindowAndCtrlHShowsTheHistory) {
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(launch());
    MainWindow& window = scenes->window();
    IncognitoWindow* incognito = openIncognitoWindow();
    ASSERT_NE(incognito, nullptr);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(container->shell().state().selection, SidebarDestination::Collections);
    EXPECT_TRUE(window.isVisible() && !window.isMinimized());
    EXPECT_TRUE(incognito->isVisible() && !incognito->isMinimized());
    screenshot(QStringLiteral("app-scenes-history-by-ctrl-h"));

    QAction* hide = scenes->commands().action(ShellCommand::HideApp);
    EXPECT_TRUE(hide->shortcuts().isEmpty());
    hide->trigger();
    EXPECT_TRUE(window.isVisible() && window.isMinimized());
    EXPECT_TRUE(incognito->isVisible() && incognito->isMinimized());

    EXPECT_TRUE(delegate.windowPresenter().show());
    EXPECT_TRUE(window.isVisible() && !window.isMinimized());
}

// A real XEmbed tray on this test's own X server.
struct AppScenesTrayX11 : AppScenesTest {
    QProcess trayer;

    void SetUp() override {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (program.isEmpty()) GTEST_SKIP() << "trayer is not installed (scripts/install-deps installs it)";
        trayer.start(program, {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                               "--SetDockType", "true"});
        ASSERT_TRUE(trayer.waitForStarted(5000));
        ASSERT_TRUE(spinUntil([] { return TrayHostProbe::xembedTrayOwned(); }));
    }
    void TearDown() override {
        trayer.terminate();
        trayer.waitForFinished(3000);
    }
};

// With a tray the title bar still carries the menus, and hiding hides every
// window of the application; the tray panel's show brings them all back.
TEST_F(AppScenesTrayX11, WithATrayTheMenusStayInTheTitleBarAndHidingHidesEveryWindow) {
    ASSERT_NO_FATAL_FAILURE(build(nullptr, TrayHostProbe::any));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(scenes->tray().hasTray());
    expectTheMenuButtonOpensTheMenus();
    screenshot(QStringLiteral("app-scenes-tray-menu-button"));

    MainWindow& window = scenes->window();
    IncognitoWindow* incognito = openIncognitoWindow();
    ASSERT_NE(incognito, nullptr);
    scenes->commands().action(ShellCommand::HideApp)->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(incognito->isVisible());
    EXPECT_TRUE(scenes->tray().trayIcon()->isVisible());

    // The icon stays in the tray, and a click on it opens the panel.
    QWidget* embedded = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (QByteArray(top->metaObject()->className()).contains("SystemTrayIcon")) embedded = top;
    }
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(embedded->isVisible());
    QTest::mouseClick(embedded, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return scenes->tray().panel() && scenes->tray().panel()->isVisible(); }));
    MenuBarPanelView* panel = scenes->tray().panel();
    QAbstractButton* show = nullptr;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == QStringLiteral("显示主窗口") ||
            button->text() == QStringLiteral("显示主窗口")) {
            show = button;
        }
    }
    ASSERT_NE(show, nullptr);
    QTest::mouseClick(show, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(incognito->isVisible());
}

// A start that ends before the event loop's first turn (a refused launch, say):
// the work the container set going then finds its owners gone and does nothing.
TEST_F(AppScenesTest, AContainerGoneBeforeTheFirstTurnLeavesNoWorkBehind) {
    AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
    services.tunnelRunFolder = folder.path() / "run";
    services.extensions = &extensions;
    services.installPrefix = folder.path() / "prefix";
    container = std::make_unique<AppContainer>(
        settings, bundle(),
        AppContainer::Options{.services = services, .notifications = {}, .browserEngine = scriptedBrowserEngine()});
    container.reset();
    for (int step = 0; step < 20; ++step) {
        QCoreApplication::processEvents();
        clock.advance(std::chrono::seconds(5));
    }
}

// As the program starts: the browser's engine waits for the main window's
// first frame and comes up right after it, while the browser's files are read
// off the main thread; a library file that cannot be used is kept aside and
// the browser says where it went.
TEST_F(AppScenesTest, TheEngineStartsAfterTheFirstFrameAndAKeptAsideLibraryIsReported) {
    const std::filesystem::path browserFolder = BrowserStorageLocation::directory(bundle().identifier);
    std::filesystem::create_directories(browserFolder);
    {
        std::ofstream damaged(browserFolder / "library.json", std::ios::binary);
        damaged << "{ not a library";
    }
    auto starts = std::make_shared<int>(0);
    test::PrivateBus bus;
    test::FakeNotificationServer notifications{bus};
    ASSERT_TRUE(notifications.start());
    ASSERT_NO_FATAL_FAILURE(build(nullptr, [] { return false; }, [starts, &bus](AppContainer::Options& options) {
        options.browserAfterFirstFrame = true;
        options.notifications.busAddress = bus.address();
        options.browserEngine = [starts, scripted = scriptedBrowserEngine()](BrowserDownloadCenter& downloads,
                                                                             SystemDownloadFileSystem& files) {
            AppContainer::BrowserEngine engine = scripted(downloads, files);
            engine.start = [starts] { ++*starts; };
            return engine;
        };
    }));
    EXPECT_EQ(*starts, 0) << "nothing of the engine before the first frame";
    ASSERT_TRUE(spinUntil([&] { return !container->browserLibrary().isLoading(); }));
    EXPECT_EQ(*starts, 0);
    const auto notice = container->browser().notices().notice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->text.startsWith(QString::fromUtf8(BrowserStoreNotice::librarySetAside.data(),
                                                          qsizetype(BrowserStoreNotice::librarySetAside.size()))))
        << notice->text.toStdString();
    const std::filesystem::path keptAt =
        notice->text
            .mid(int(QString::fromUtf8(BrowserStoreNotice::librarySetAside.data(),
                                       qsizetype(BrowserStoreNotice::librarySetAside.size()))
                         .size()))
            .toStdString();
    EXPECT_EQ(keptAt.parent_path(), browserFolder);
    EXPECT_TRUE(std::filesystem::exists(keptAt));
    EXPECT_FALSE(std::filesystem::exists(browserFolder / "library.json"));
    // The toast is brief and shows on the browser page only: the desktop keeps a notification.
    ASSERT_TRUE(spinUntil([&] { return !notifications.notified.empty(); }));
    EXPECT_EQ(notifications.notified.front().summary, QStringLiteral("浏览数据未能读取"));
    EXPECT_EQ(notifications.notified.front().body, notice->text);

    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(spinUntil([&] { return *starts == 1; })) << "the engine comes up right after the first frame";
    screenshot(QStringLiteral("app-scenes-library-kept-aside"));
    container->firstFrameShown();
    EXPECT_EQ(*starts, 1) << "once";
}

// The tabs of the last run are read at the start too: a tabs file that cannot
// be used is kept aside and the browser says where it went, as for the library.
TEST_F(AppScenesTest, AKeptAsideTabsFileIsReported) {
    const std::filesystem::path browserFolder = BrowserStorageLocation::directory(bundle().identifier);
    std::filesystem::create_directories(browserFolder);
    {
        std::ofstream damaged(browserFolder / "tabs.json", std::ios::binary);
        damaged << "{ not tabs";
    }
    ASSERT_NO_FATAL_FAILURE(build());
    const QString prefix = QString::fromUtf8(BrowserStoreNotice::tabsSetAside.data(),
                                             qsizetype(BrowserStoreNotice::tabsSetAside.size()));
    ASSERT_TRUE(spinUntil([&] {
        const auto notice = container->browser().notices().notice();
        return notice && notice->text.startsWith(prefix);
    }));
    const std::filesystem::path keptAt =
        container->browser().notices().notice()->text.mid(prefix.size()).toStdString();
    EXPECT_EQ(keptAt.parent_path(), browserFolder);
    EXPECT_TRUE(std::filesystem::exists(keptAt));
    EXPECT_FALSE(std::filesystem::exists(browserFolder / "tabs.json"));
}

// No tray host when the icon is made: the settings say closing quits (the
// choice, its subtitle, the tray card); a tray host that starts later turns
// them back live, and closing then keeps the application.
TEST_F(AppScenesTest, TheSettingsSayClosingQuitsUntilATrayHostStarts) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (program.isEmpty()) GTEST_SKIP() << "trayer is not installed (scripts/install-deps installs it)";
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(launch());
    SettingsModel& settings = container->settingsFeature().settings();
    EXPECT_FALSE(scenes->tray().hasTray());
    EXPECT_FALSE(settings.trayShown());
    ASSERT_NE(container->vpn(), nullptr);
    EXPECT_FALSE(container->vpn()->model().connection().trayShown()) << "the guide's tray step follows too";
    container->shell().open(DesignFrame::M10);
    MainWindow& window = scenes->window();
    SettingsSelect* select = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        select = window.findChild<SettingsSelect*>(QStringLiteral("closeWindowBehavior"));
        return select && select->isVisible();
    }));
    EXPECT_EQ(select->shownTitle(), QStringLiteral("退出应用"));
    EXPECT_FALSE(select->isEnabled());
    screenshot(QStringLiteral("app-scenes-settings-without-tray"));

    QProcess trayer;
    trayer.start(program, {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                           "--SetDockType", "true"});
    ASSERT_TRUE(trayer.waitForStarted(5000));
    ASSERT_TRUE(spinUntil([] { return TrayHostProbe::xembedTrayOwned(); }));
    const bool came = spinUntil([&] {
        clock.advance(MenuBarItem::Options{}.recheck);
        return settings.trayShown();
    });
    EXPECT_TRUE(came);
    EXPECT_TRUE(scenes->tray().hasTray());
    EXPECT_TRUE(delegate.hasTray()) << "closing now hides the window";
    EXPECT_TRUE(container->vpn()->model().connection().trayShown());
    EXPECT_EQ(select->shownTitle(), QStringLiteral("保留在系统托盘"));
    EXPECT_TRUE(select->isEnabled());
    screenshot(QStringLiteral("app-scenes-settings-tray-came"));
    trayer.terminate();
    trayer.waitForFinished(3000);
}

// Every quit path ends in the container's preparation: here, with no tunnel
// program, it goes ahead, the background work stops and the event loop ends.
// Closing the main window with no tray shown is one such path.
TEST_F(AppScenesTest, ClosingTheMainWindowWithoutATrayQuitsThroughTheContainer) {
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(delegate.quitCoordinator().hasHook());
    EXPECT_TRUE(container->services().graph->stack().backgroundTasksRunning());
    scenes->window().close();
    ASSERT_TRUE(spinUntil([&] { return terminations == 1; }));
    EXPECT_TRUE(refusals.isEmpty());
    EXPECT_TRUE(container->session().state().terminationPending);
    EXPECT_FALSE(container->services().graph->stack().backgroundTasksRunning());
}

// The quit command's key asks through the same one quit: while the tunnel
// cannot be confirmed down (its program's run folder is there, the program
// is not), the application stays and says why.
TEST_F(AppScenesTest, QuitKeyStaysWhileTheTunnelIsNotConfirmedDown) {
    std::filesystem::create_directories(folder.path() / "run");
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(launch());
    QTest::keyClick(&scenes->window(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return !refusals.isEmpty(); }));
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(container->services().graph->stack().backgroundTasksRunning());
    EXPECT_TRUE(scenes->window().isVisible());
}

// A second launch brings the hidden main window back; the tray panel opens
// over the container's status.
TEST_F(AppScenesTest, SecondLaunchAndTrayPanelBringTheWindowBack) {
    const QString runtime = QString::fromStdString(folder.path().string());
    SingleInstanceGuard first(SingleInstanceGuard::Options{.folder = runtime, .sleeper = &clock});
    ASSERT_EQ(runTask(first.claim()), SingleInstanceGuard::Claim::Primary);
    ASSERT_NO_FATAL_FAILURE(build(&first));
    ASSERT_NO_FATAL_FAILURE(launch());

    scenes->window().hide();
    SingleInstanceGuard second(SingleInstanceGuard::Options{.folder = runtime, .sleeper = &clock});
    EXPECT_EQ(runTask(second.claim()), SingleInstanceGuard::Claim::HandedOver);
    ASSERT_TRUE(spinUntil([&] { return scenes->window().isVisible(); }));

    scenes->tray().openPanel();
    MenuBarPanelView* panel = scenes->tray().panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    EXPECT_FALSE(showAndGrab(*panel, QStringLiteral("app-scenes-tray-panel")).isNull());
}

// The global hotkeys as the registrar delivers them: the show-window one hides
// the frontmost main window and brings it back, the speed-test one opens M31
// in front; the tray panel names the show-window one only while it is grabbed.
TEST_F(AppScenesTest, GlobalHotkeysToggleTheMainWindowAndOpenTheSpeedTest) {
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(launch());
    MainWindow& window = scenes->window();
    SettingsShellBridge& bridge = container->settings();

    bridge.handleHotkey(GlobalHotkeyAction::ToggleMainWindow);
    EXPECT_TRUE(spinUntil([&] { return !window.isVisible() || window.isMinimized(); })) << "hidden";
    bridge.handleHotkey(GlobalHotkeyAction::ToggleMainWindow);
    EXPECT_TRUE(spinUntil([&] { return window.isVisible() && !window.isMinimized(); })) << "shown again";

    container->shell().select(SidebarDestination::Browser);
    bridge.handleHotkey(GlobalHotkeyAction::ToggleMainWindow);
    ASSERT_TRUE(spinUntil([&] { return !window.isVisible() || window.isMinimized(); }));
    bridge.handleHotkey(GlobalHotkeyAction::SpeedTest);
    EXPECT_EQ(container->shell().currentFrame(), DesignFrame::M31);
    EXPECT_TRUE(spinUntil([&] { return window.isVisible() && !window.isMinimized(); }));
    screenshot(QStringLiteral("app-scenes-hotkey-speed-test"));

    ShortcutSettingsModel& shortcuts = container->settingsFeature().shortcuts();
    // This test's own X server holds nothing else: the default is grabbed.
    ASSERT_TRUE(shortcuts.registered().contains(GlobalHotkeyAction::ToggleMainWindow));
    ASSERT_TRUE(container->registeredShowMainWindowShortcut().has_value());
    EXPECT_EQ(container->registeredShowMainWindowShortcut()->label(), QStringLiteral("Meta+Ctrl+Alt+B"));
    shortcuts.setEnabled(false);
    EXPECT_EQ(container->registeredShowMainWindowShortcut(), std::nullopt) << "nothing grabbed while off";
    shortcuts.setEnabled(true);
    EXPECT_TRUE(container->registeredShowMainWindowShortcut().has_value());
}

}  // namespace
}  // namespace qiv::test
