#include "QivBrowser/App/AppScenes.h"

#include "AccountFeature/AccountSession.h"
#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "BrowserFeature/Stores/BrowserStoreNotice.h"
#include "BrowserFeature/Views/Pages/Library/BrowserLibraryPageView.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "QivBrowser/App/AppContainer.h"
#include "QivBrowser/App/AppServiceGraph.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"
#include "QivBrowser/Lifecycle/AppDelegate.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellContentView.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/MenuBar/MenuBarItem.h"
#include "ShellFeature/Views/Menus/ShellCommands.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNSystem/Extension/SystemExtensionControlling.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMenu>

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

    // The container and its scenes, as the program builds them; no tray host anywhere.
    void build(SingleInstanceGuard* instance = nullptr,
               const std::function<void(AppContainer::Options&)>& adjust = {}) {
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.extensions = &extensions;
        services.installPrefix = folder.path() / "prefix";
        AppContainer::Options options{
            .services = services, .notifications = {}, .browserEngine = scriptedBrowserEngine()};
        if (adjust) adjust(options);
        container = std::make_unique<AppContainer>(settings, bundle(), std::move(options));
        scenes = std::make_unique<AppScenes>(
            *container, delegate,
            AppScenes::Options{.sleeper = &clock, .trayHostExists = [] { return false; }, .instance = instance});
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
    QAbstractButton* menuButton = scenes->shellView().titleBar()->menuButton();
    ASSERT_NE(menuButton, nullptr);
    EXPECT_TRUE(menuButton->isVisible());
    QMenu* menus = scenes->commands().compactMenu();
    QTest::mouseClick(menuButton, Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return menus->isVisible(); }));
    menus->hide();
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
    ASSERT_NO_FATAL_FAILURE(build(nullptr, [starts](AppContainer::Options& options) {
        options.browserAfterFirstFrame = true;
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

    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(spinUntil([&] { return *starts == 1; })) << "the engine comes up right after the first frame";
    screenshot(QStringLiteral("app-scenes-library-kept-aside"));
    container->firstFrameShown();
    EXPECT_EQ(*starts, 1) << "once";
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

}  // namespace
}  // namespace qiv::test
