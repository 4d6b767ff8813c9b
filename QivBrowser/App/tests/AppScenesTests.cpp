#include "BrowserFeature/Texts/BrowserStrings.h"
#include "QivBrowser/App/Composition/AppScenes.h"
#include "SettingsFeature/Promotions/PromotionProbes.h"

#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Session/SessionConnectionGate.h"
#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "BrowserFeature/Stores/BrowserStoreNotice.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"
#include "BrowserFeature/Views/Pages/Library/BrowserLibraryPageView.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "DesignKit/Tokens/QivColors.h"
#include "QivBrowser/App/Bridges/AccountShellBridge.h"
#include "QivBrowser/App/Bridges/BrowserShellBridge.h"
#include "QivBrowser/App/Bridges/LoginWindowPresenter.h"
#include "QivBrowser/App/Bridges/SettingsShellBridge.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/Services/AppServiceGraph.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"
#include "QivBrowser/Lifecycle/AppDelegate.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"
#include "QivBrowser/Lifecycle/WindowControlButton.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "SettingsFeature/Views/Kit/SettingsSelect.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/System/TrayHostProbe.h"
#include "ShellFeature/Views/Content/ShellContentView.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/Menus/ShellCommands.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"
#include "ShellFeature/Views/Tray/TrayItem.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Gui/WindowManagerProcess.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/SilentMemoryPressure.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideWindowPresenter.h"
#include "VPNSystem/Install/TunnelProgramControlling.h"
#include "VPNSystem/tests/NotificationTestBus.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSystemTrayIcon>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace qiv::test {
namespace {

// The system's approval of the tunnel program, as an installed program has it.
struct AppScenesApprovedProgram final : TunnelProgramControlling {
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{TunnelProgramVersion{"1", "0.1.0"}, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        co_return TunnelProgramApproval::approved();
    }
};

// Promotions stay out of these windows: the application never reads as in front to them.
struct AppScenesNoPromotions final : PromotionProbes {
    bool isApplicationActive() const override { return false; }
    bool isUserTyping() const override { return false; }
    bool showsModalLayer() const override { return false; }
    bool holdsUnsentText() const override { return false; }
    std::optional<Nanoseconds> sinceLastInput() const override { return std::nullopt; }
    std::optional<Nanoseconds> sinceLayerGone() const override { return std::nullopt; }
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
    AppScenesApprovedProgram programControl;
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
        services.programControl = &programControl;
        services.installPrefix = folder.path() / "prefix";
        AppContainer::Options options{.services = services,
                                      .notifications = {},
                                      .browserEngine = scriptedBrowserEngine(),
                                      .memoryPressure = &test::SilentMemoryPressure::make};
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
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
        return window && QTest::qWaitForWindowExposed(window, qiv::test::patienceMs) ? window : nullptr;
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));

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
    TrayPanelView* panel = scenes->tray().panel();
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
    services.programControl = &programControl;
    services.installPrefix = folder.path() / "prefix";
    container =
        std::make_unique<AppContainer>(settings, bundle(),
                                       AppContainer::Options{.services = services,
                                                             .notifications = {},
                                                             .browserEngine = scriptedBrowserEngine(),
                                                             .memoryPressure = &test::SilentMemoryPressure::make});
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
    ASSERT_NO_FATAL_FAILURE(build(
        nullptr, [] { return false; },
        [starts, &bus](AppContainer::Options& options) {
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
    EXPECT_TRUE(notice->text.startsWith(BrowserStrings::storeLibrarySetAside())) << notice->text.toStdString();
    const std::filesystem::path keptAt =
        notice->text.mid(int(BrowserStrings::storeLibrarySetAside().size())).toStdString();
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
    const QString prefix = BrowserStrings::storeTabsSetAside();
    ASSERT_TRUE(spinUntil([&] {
        const auto notice = container->browser().notices().notice();
        return notice && notice->text.startsWith(prefix);
    }));
    const std::filesystem::path keptAt = container->browser().notices().notice()->text.mid(prefix.size()).toStdString();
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
        clock.advance(TrayItem::Options{}.recheck);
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
    // The window is activated after it shows; a popup opened before that
    // activation lands is closed by it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scenes->window(), qiv::test::patienceMs));

    scenes->tray().openPanel();
    TrayPanelView* panel = scenes->tray().panel();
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
    EXPECT_EQ(container->registeredShowMainWindowShortcut()->label(), QStringLiteral("Super+Ctrl+Alt+B"));
    shortcuts.setEnabled(false);
    EXPECT_EQ(container->registeredShowMainWindowShortcut(), std::nullopt) << "nothing grabbed while off";
    shortcuts.setEnabled(true);
    EXPECT_TRUE(container->registeredShowMainWindowShortcut().has_value());
}

// Set for a test's own process, started by the test once openbox runs.
constexpr char appScenesUnderWindowManager[] = "QIV_TEST_STARTED_UNDER_WINDOW_MANAGER";

// Runs the test `filter` names in a process of its own, started now that the
// window manager runs: Qt learns at its start which requests a window manager
// takes, as the application does in a desktop session.
void appScenesRunUnderWindowManager(const QString& filter) {
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(appScenesUnderWindowManager), QStringLiteral("1"));
    inner.setProcessEnvironment(environment);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(inner.waitForStarted(10000));
    if (!inner.waitForFinished(120000)) {
        inner.kill();
        inner.waitForFinished(5000);
        FAIL() << "the test's own process did not end";
    }
    const QByteArray output = inner.readAll();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_EQ(inner.exitCode(), 0);
}

// The program `xdotool` run with `arguments`; its output, or a failure of the
// test that names the command.
QString xdotoolOutput(const QString& xdotool, const QStringList& arguments) {
    QProcess run;
    run.start(xdotool, arguments);
    if (!run.waitForFinished(10000) || run.exitCode() != 0) {
        ADD_FAILURE() << "xdotool " << arguments.join(u' ').toStdString() << ": "
                      << run.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

// A window manager that guards the keyboard (openbox), the real key grabs and
// another program's window on this test's own X server.
struct AppScenesWindowManagerX11 : AppScenesTest {
    WindowManagerProcess windowManager;
    QProcess otherProgram;
    QString xdotool;

    // Set for the other program's process.
    static constexpr char anotherProgram[] = "QIV_TEST_ANOTHER_PROGRAM";

    void SetUp() override {
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
        if (qEnvironmentVariableIsSet(anotherProgram)) return;
        if (qEnvironmentVariableIsSet(appScenesUnderWindowManager)) {
            ASSERT_TRUE(WindowManagerProcess::displayManaged());
            return;
        }
        const WindowManagerProcess::Start started = windowManager.start();
        if (started == WindowManagerProcess::Start::Unavailable) GTEST_SKIP() << windowManager.problem().toStdString();
        ASSERT_EQ(started, WindowManagerProcess::Start::Managing) << windowManager.problem().toStdString();
    }

    void TearDown() override {
        if (otherProgram.state() == QProcess::NotRunning) return;
        otherProgram.terminate();
        otherProgram.waitForFinished(3000);
    }

    QString runXdotool(const QStringList& arguments) { return xdotoolOutput(xdotool, arguments); }

    // Another program's window, a plain Qt window in a process of its own: a
    // click in it gives it the keyboard, and the user types there.
    void focusAnotherProgram() {
        otherProgram.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        otherProgram.setStandardOutputFile(QProcess::nullDevice());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(anotherProgram), QStringLiteral("1"));
        otherProgram.setProcessEnvironment(environment);
        otherProgram.start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--gtest_filter=AppScenesWindowManagerX11.DISABLED_AnotherProgramsWindow"),
                            QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(otherProgram.waitForStarted(5000));
        QString window;
        ASSERT_TRUE(spinUntil([&] {
            QProcess search;
            search.start(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^another program$")});
            search.waitForFinished(5000);
            window = QString::fromUtf8(search.readAllStandardOutput()).trimmed().section(u'\n', 0, 0);
            return !window.isEmpty();
        }));
        runXdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("20"),
                    QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")});
        if (!WindowManagerProcess::displayManaged()) {
            // No window manager: the other program takes the input focus itself, as a click gives it.
            runXdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        }
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == nullptr; }))
            << "the other program has the keyboard";
        ASSERT_EQ(runXdotool({QStringLiteral("getwindowfocus")}), window);
        // Typing there tells the window manager of the user's work in it (the window's user time).
        runXdotool({QStringLiteral("type"), QStringLiteral("elsewhere")});
    }

    // The scenario: the search hotkey pressed while another program has the keyboard.
    void searchHotkeyFromAnotherProgram(const QString& desktop);
};

// The same on a bare X server: no window manager, the real key grabs.
struct AppScenesBareServerX11 : AppScenesWindowManagerX11 {
    void SetUp() override {
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
    }
};

// 打开 Qiv 搜索, pressed while another program has the keyboard, brings the
// main window forward with the keyboard in the shell's search field: what is
// typed next lands there, not in the other program.
TEST_F(AppScenesWindowManagerX11, TheSearchHotkeyGivesTheSearchFieldTheKeyboardFromAnotherProgram) {
    appScenesRunUnderWindowManager(
        QStringLiteral("AppScenesWindowManagerX11.DISABLED_SearchHotkeyStartedUnderTheWindowManager"));
}

// The other program of the search hotkey's tests, run by them only.
TEST_F(AppScenesWindowManagerX11, DISABLED_AnotherProgramsWindow) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(anotherProgram)) << "started by the tests below";
    QWidget window;
    window.setWindowTitle(QStringLiteral("another program"));
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 10, 280, 30);
    window.setGeometry(1200, 900, 300, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    // Until the test that started it ends it; bounded all the same.
    QTest::qWait(60000);
}

// The search hotkey's test under openbox, run by it only.
TEST_F(AppScenesWindowManagerX11, DISABLED_SearchHotkeyStartedUnderTheWindowManager) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(appScenesUnderWindowManager)) << "started by the search hotkey's test";
    searchHotkeyFromAnotherProgram(QStringLiteral("openbox"));
}

// The same on a bare server, where the other program takes the input focus
// itself and the application has to set it back itself.
TEST_F(AppScenesBareServerX11, TheSearchHotkeyGivesTheSearchFieldTheKeyboardFromAnotherProgram) {
    ASSERT_FALSE(WindowManagerProcess::displayManaged()) << "a bare server";
    searchHotkeyFromAnotherProgram(QStringLiteral("bare"));
}

void AppScenesWindowManagerX11::searchHotkeyFromAnotherProgram(const QString& desktop) {
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(launch());
    MainWindow& window = scenes->window();
    ShortcutSettingsModel& shortcuts = container->settingsFeature().shortcuts();
    // Super+Ctrl+Alt+K, recorded as the user does.
    shortcuts.startRecording(GlobalHotkeyAction::OpenSearch);
    ASSERT_TRUE(shortcuts.handle({40, {ShellModifier::Control, ShellModifier::Option, ShellModifier::Command}}));
    ASSERT_TRUE(spinUntil([&] { return shortcuts.registered().contains(GlobalHotkeyAction::OpenSearch); }));
    container->shell().select(SidebarDestination::VPN);
    ASSERT_NO_FATAL_FAILURE(focusAnotherProgram());

    runXdotool({QStringLiteral("key"), QStringLiteral("super+ctrl+alt+k")});
    EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &window; })) << "the main window is active";
    // The shell's search field: the browser's address field while the browser is the page, else the title bar's.
    QPointer<QLineEdit> field;
    EXPECT_TRUE(spinUntil([&] {
        field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return field && field->window() == &window;
    })) << "a search field of the main window has the focus, not "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    runXdotool({QStringLiteral("type"), QStringLiteral("qiv")});
    EXPECT_TRUE(spinUntil([&] { return field && field->text().contains(QStringLiteral("qiv")); }))
        << "what is typed lands in the search field";
    screenshot(QStringLiteral("app-scenes-search-hotkey-from-another-program-") + desktop);
}

// Where the keyboard goes when a separate window of the application closes,
// on a bare X server and under a window manager.
struct AppScenesFocusReturnX11 : AppScenesTest, ::testing::WithParamInterface<bool> {
    WindowManagerProcess windowManager;
    QString xdotool;

    void SetUp() override {
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
        if (!GetParam()) {
            ASSERT_FALSE(WindowManagerProcess::displayManaged()) << "a bare server";
            return;
        }
        if (qEnvironmentVariableIsSet(appScenesUnderWindowManager)) {
            ASSERT_TRUE(WindowManagerProcess::displayManaged());
            return;
        }
        const WindowManagerProcess::Start started = windowManager.start();
        if (started == WindowManagerProcess::Start::Unavailable) GTEST_SKIP() << windowManager.problem().toStdString();
        ASSERT_EQ(started, WindowManagerProcess::Start::Managing) << windowManager.problem().toStdString();
    }

    void press(const char* keys) {
        ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("key"), QString::fromLatin1(keys)}), 0) << keys;
    }

    // A control of the VPN page that takes the keyboard, focused as a click or Tab leaves it.
    QWidget* focusAControl() {
        container->shell().select(SidebarDestination::VPN);
        MainWindow& window = scenes->window();
        QWidget* titleBar = scenes->shellView().titleBar();
        QWidget* control = nullptr;
        spinUntil([&] {
            for (QWidget* candidate : scenes->shellView().findChildren<QWidget*>()) {
                if (candidate->isVisible() && candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus) &&
                    !titleBar->isAncestorOf(candidate) && candidate != titleBar) {
                    control = candidate;
                    return true;
                }
            }
            return false;
        });
        if (!control) return nullptr;
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window, qiv::test::patienceMs)) return nullptr;
        control->setFocus(Qt::TabFocusReason);
        return spinUntil([&] { return QApplication::focusWidget() == control; }) ? control : nullptr;
    }

    // The main window has the keyboard again, in `control`, and Ctrl+, reaches the shell.
    void expectTheKeyboardBack(QWidget* control, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        MainWindow& window = scenes->window();
        EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &window; }))
            << "the main window is active again";
        EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == control; }))
            << "the control that had the keyboard has it again, not "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        screenshot(QStringLiteral("app-scenes-keyboard-back-") + name);
        press("ctrl+comma");
        EXPECT_TRUE(spinUntil([&] { return container->shell().currentFrame() == DesignFrame::M10; }))
            << "Ctrl+, opens the settings";
    }
};

// The incognito window, the update notice, the save dialog, the authorization
// guide (Escape is its "暂不") and the login window, each opened over the main
// window and closed with a key or a click.
TEST_P(AppScenesFocusReturnX11, TheKeyboardGoesBackWhenASeparateWindowCloses) {
    if (GetParam() && !qEnvironmentVariableIsSet(appScenesUnderWindowManager)) {
        appScenesRunUnderWindowManager(QString::fromStdString(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_NO_FATAL_FAILURE(launch());
    const QString desktop = GetParam() ? QStringLiteral("openbox-") : QStringLiteral("bare-");

    QWidget* control = focusAControl();
    ASSERT_NE(control, nullptr);
    QPointer<IncognitoWindow> incognito = openIncognitoWindow();
    ASSERT_TRUE(incognito);
    incognito->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(incognito, qiv::test::patienceMs));
    press("ctrl+shift+w");
    ASSERT_TRUE(spinUntil([&] { return !incognito || !incognito->isVisible(); }));
    expectTheKeyboardBack(control, desktop + QStringLiteral("incognito"));

    control = focusAControl();
    ASSERT_NE(control, nullptr);
    QPointer<QWidget> notice = SettingsShellBridge::showUpdateNoticeBox(
        AboutModel::UpdateNotice(QStringLiteral("发现新版本"), QStringLiteral("新版本已可下载。"), true), {});
    ASSERT_TRUE(notice);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notice, qiv::test::patienceMs));
    notice->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(notice, qiv::test::patienceMs));
    press("Escape");
    ASSERT_TRUE(spinUntil([&] { return !notice || !notice->isVisible(); }));
    expectTheKeyboardBack(control, desktop + QStringLiteral("update-notice"));

    control = focusAControl();
    ASSERT_NE(control, nullptr);
    auto saving = container->settings().pngSave().save(QByteArrayLiteral("png"), QStringLiteral("邀请.png"));
    QPointer<QFileDialog> dialog = container->settings().pngSave().dialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, qiv::test::patienceMs));
    // A bare server leaves the keyboard in the main window while Qt already counts the modal dialog as active.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, qiv::test::patienceMs));
    press("Escape");
    ASSERT_TRUE(spinUntil([&] { return !dialog || !dialog->isVisible(); }));
    expectTheKeyboardBack(control, desktop + QStringLiteral("save-dialog"));

    // Connecting without the tunnel program opens the authorization guide; Escape is its "暂不".
    control = focusAControl();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(container->vpn(), nullptr);
    container->connectionGate().perform(ShellCommand::ToggleConnection);
    QPointer<QWidget> guide;
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(std::chrono::milliseconds(100));
        guide = container->vpn()->guideWindow()->window();
        return guide && guide->isVisible();
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(guide, qiv::test::patienceMs));
    guide->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(guide, qiv::test::patienceMs));
    EXPECT_FALSE(
        showAndGrab(*guide, QStringLiteral("app-scenes-") + desktop + QStringLiteral("authorization-guide")).isNull());
    press("Escape");
    ASSERT_TRUE(spinUntil([&] { return !guide || !guide->isVisible(); }));
    expectTheKeyboardBack(control, desktop + QStringLiteral("authorization-guide"));

    // The login window, closed by a click on its own close button.
    control = focusAControl();
    ASSERT_NE(control, nullptr);
    container->account().openLogin(LoginModel::SwitchAccount{true, false}, false);
    QPointer<QWidget> login = container->account().loginWindow().window();
    ASSERT_TRUE(login);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login, qiv::test::patienceMs));
    login->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(login, qiv::test::patienceMs));
    WindowControlButton* close = nullptr;
    for (auto* button : login->findChildren<WindowControlButton*>()) {
        if (button->role() == WindowControlButton::Role::Close) close = button;
    }
    ASSERT_NE(close, nullptr);
    const QPoint centre = close->mapTo(login.data(), close->rect().center());
    ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                          QString::number(login->winId()), QString::number(centre.x()),
                                          QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")}),
              0);
    ASSERT_TRUE(spinUntil([&] { return !login || !login->isVisible(); }));
    expectTheKeyboardBack(control, desktop + QStringLiteral("login"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, AppScenesFocusReturnX11, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox") : std::string("BareServer");
                         });

// The close hint with a real tray host (trayer), on a bare X server and under
// a window manager: real clicks on the main window's close button, the tray
// icon and its panel, and real keys.
struct AppScenesCloseHintX11 : AppScenesTest, ::testing::WithParamInterface<bool> {
    WindowManagerProcess windowManager;
    QProcess trayer;
    QString xdotool;

    void SetUp() override {
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
        const QString tray = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (tray.isEmpty()) GTEST_SKIP() << "trayer is not installed (scripts/install-deps installs it)";
        if (GetParam() && !qEnvironmentVariableIsSet(appScenesUnderWindowManager)) {
            const WindowManagerProcess::Start started = windowManager.start();
            if (started == WindowManagerProcess::Start::Unavailable)
                GTEST_SKIP() << windowManager.problem().toStdString();
            ASSERT_EQ(started, WindowManagerProcess::Start::Managing) << windowManager.problem().toStdString();
            return;
        }
        ASSERT_EQ(WindowManagerProcess::displayManaged(), GetParam());
        trayer.start(tray, {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                            "--SetDockType", "true"});
        ASSERT_TRUE(trayer.waitForStarted(5000));
        ASSERT_TRUE(spinUntil([] { return TrayHostProbe::xembedTrayOwned(); }));
    }
    void TearDown() override {
        if (trayer.state() == QProcess::NotRunning) return;
        trayer.terminate();
        trayer.waitForFinished(3000);
    }

    QString xdotoolOutput(const QStringList& arguments) { return test::xdotoolOutput(xdotool, arguments); }
    void click(QWidget& widget) {
        const QPoint centre = widget.mapTo(widget.window(), widget.rect().center());
        xdotoolOutput({QStringLiteral("mousemove"), QStringLiteral("--window"),
                       QString::number(widget.window()->winId()), QString::number(centre.x()),
                       QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
    void press(const char* keys) { xdotoolOutput({QStringLiteral("key"), QString::fromLatin1(keys)}); }
    // The X server's input focus is in `window`.
    bool hasXFocus(QWidget& window) {
        return xdotoolOutput({QStringLiteral("getwindowfocus")}) == QString::number(window.winId());
    }

    // Whether the screen shows `window` where it is, not another window over it.
    bool showsOnScreen(QWidget& window) {
        const QImage own = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint at = window.mapToGlobal(QPoint(0, 0));
        const QImage screen = window.screen()
                                  ->grabWindow(0, at.x(), at.y(), window.width(), window.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        const PixelDifference difference = comparePixels(screen, own, 24);
        return difference.sameSize && difference.differingPixels < own.width() * own.height() / 20;
    }

    // Clicks the tray icon, then the panel's 显示主窗口.
    void showFromTheTray() {
        QWidget* icon = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (QByteArray(top->metaObject()->className()).contains("SystemTrayIcon") && top->isVisible()) icon = top;
        }
        ASSERT_NE(icon, nullptr) << "the icon is in the tray";
        click(*icon);
        ASSERT_TRUE(spinUntil([&] { return scenes->tray().panel() && scenes->tray().panel()->isVisible(); }));
        TrayPanelView* panel = scenes->tray().panel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, qiv::test::patienceMs));
        QAbstractButton* show = nullptr;
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == QStringLiteral("显示主窗口") ||
                button->text() == QStringLiteral("显示主窗口")) {
                show = button;
            }
        }
        ASSERT_NE(show, nullptr);
        click(*show);
    }
};

// The main window closed to the tray shows the hint; shown again from the
// tray before the hint is answered, the hint comes up in front of it with the
// keyboard. Hidden again with the application (the hint too) and shown from
// the tray, the same; then Return answers it (知道了) and the keyboard goes
// back to the main window.
TEST_P(AppScenesCloseHintX11, ShownAgainFromTheTrayTheUnansweredHintIsInFrontWithTheKeyboard) {
    if (GetParam() && !qEnvironmentVariableIsSet(appScenesUnderWindowManager)) {
        appScenesRunUnderWindowManager(QString::fromStdString(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        return;
    }
    const QString desktop = GetParam() ? QStringLiteral("openbox") : QStringLiteral("bare");
    ASSERT_NO_FATAL_FAILURE(build(nullptr, TrayHostProbe::any));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(scenes->tray().hasTray());
    MainWindow& window = scenes->window();
    window.resize(1100, 720);
    SettingsModel& settings = container->settingsFeature().settings();
    ASSERT_EQ(settings.closeWindowBehavior(), CloseWindowBehavior::KeepInMenuBar);

    ASSERT_NE(window.closeButton(), nullptr);
    click(*window.closeButton());
    ASSERT_TRUE(spinUntil([&] { return !window.isVisible(); })) << "closing hides the window to the tray";
    QPointer<QMessageBox> hint;
    ASSERT_TRUE(spinUntil([&] {
        hint = window.findChild<QMessageBox*>(QStringLiteral("closeHint"));
        return hint && hint->isVisible();
    })) << "the hint shows";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hint, qiv::test::patienceMs));
    EXPECT_EQ(hint->text(), QStringLiteral("Qiv 浏览器仍在运行"));

    const auto expectTheHintInFront = [&](const QString& name) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(showFromTheTray());
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
        ASSERT_TRUE(hint) << "not answered yet";
        EXPECT_TRUE(spinUntil([&] { return hint && hint->isVisible() && QApplication::activeWindow() == hint; }))
            << "the hint is the active window, not "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        EXPECT_TRUE(spinUntil([&] { return hint && hasXFocus(*hint); })) << "the X server's keyboard is in the hint";
        ASSERT_TRUE(hint);
        const QRect overlap = QRect(hint->mapToGlobal(QPoint(0, 0)), hint->size())
                                  .intersected(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
        EXPECT_EQ(overlap.size(), hint->size()) << "the hint lies over the main window";
        EXPECT_TRUE(spinUntil([&] { return hint && showsOnScreen(*hint); })) << "nothing covers the hint";
        auto* answer = qobject_cast<QPushButton*>(hint->focusWidget());
        EXPECT_TRUE(answer && answer->text() == QStringLiteral("知道了")) << "the keys go to 知道了, not to the quit";
        window.screen()->grabWindow(0).save(screenshotFolder() + QStringLiteral("/app-scenes-close-hint-") + name +
                                            QStringLiteral("-") + desktop + QStringLiteral(".png"));
    };
    ASSERT_NO_FATAL_FAILURE(expectTheHintInFront(QStringLiteral("closed")));
    scenes->commands().action(ShellCommand::HideApp)->trigger();
    ASSERT_TRUE(spinUntil([&] { return !window.isVisible() && hint && !hint->isVisible(); }))
        << "hiding the application hides the hint too";
    ASSERT_NO_FATAL_FAILURE(expectTheHintInFront(QStringLiteral("hidden")));

    // Its keys: Return is 知道了, which keeps the choice and gives the main window the keyboard.
    press("Return");
    ASSERT_TRUE(spinUntil([&] { return !hint || !hint->isVisible(); })) << "Return answers the hint";
    EXPECT_EQ(settings.closeWindowBehavior(), CloseWindowBehavior::KeepInMenuBar);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &window; })) << "the main window is active";
    EXPECT_TRUE(spinUntil([&] { return hasXFocus(window); })) << "the X server's keyboard is in the main window";
    // Its close button shows it: the red dot of an active window, not the grey of an inactive one.
    WindowControlButton& closeButton = *window.closeButton();
    const QPoint dot = closeButton.mapToGlobal(closeButton.rect().center());
    QColor shown;
    EXPECT_TRUE(spinUntil([&] {
        shown = window.screen()->grabWindow(0, dot.x(), dot.y(), 1, 1).toImage().pixelColor(0, 0);
        return colorsClose(shown, QivColors::Status::danger.color(), 24);
    })) << "the close dot shows "
        << shown.name().toStdString();
    press("ctrl+comma");
    EXPECT_TRUE(spinUntil([&] { return container->shell().currentFrame() == DesignFrame::M10; }))
        << "keys reach the main window";
}

INSTANTIATE_TEST_SUITE_P(Desktops, AppScenesCloseHintX11, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox") : std::string("BareServer");
                         });

}  // namespace
}  // namespace qiv::test
