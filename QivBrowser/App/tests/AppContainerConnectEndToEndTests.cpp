// The application's connect road through the composition: the container over
// the development backend, the built qiv-tunnel with the stand-in core, inside
// a network namespace pair (root); and its quit with the tunnel up, through
// the scenes and the delegate as the program wires them. Real time throughout.

#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/Composition/AppScenes.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"

#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Session/SessionConnectionGate.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "CoreKit/InMemorySecureStore.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Services/AppServiceGraph.h"
#include "QivBrowser/Lifecycle/AppDelegate.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Netns/NetnsPair.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/Netns/TunnelProgramRun.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/SilentMemoryPressure.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
using Kind = VPNHomeModel::Phase::Kind;

const TunnelProgramVersion programVersion{"1", "0.1.0"};

struct ApprovedProgram final : TunnelProgramControlling {
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{programVersion, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        co_return TunnelProgramApproval::approved();
    }
};

void waitReal(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

devbackend::BackendOptions backendOptions() {
    devbackend::BackendOptions options;
    options.tunnelServerAddress = NetnsPair::farAddress;
    options.tunnelProbe = devbackend::BackendOptions::TunnelProbe{
        {std::string("http://") + NetnsPair::farAddress + "/generate_204"}, 3000};
    options.exitIPFromBackend = true;
    return options;
}

// The widgets need a display; inside the namespace none is reachable.
struct OffscreenInside {
    QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    OffscreenInside() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
    ~OffscreenInside() {
        if (saved.isEmpty()) {
            qunsetenv("QT_QPA_PLATFORM");
        } else {
            qputenv("QT_QPA_PLATFORM", saved);
        }
    }
};

// The container as the program builds it over the namespace's backend and
// tunnel program (the application's copy of the program described under
// `folder`, its data there too), signed in with the node catalogue read.
std::unique_ptr<AppContainer> containerOverTheProgram(KeyValueStore& settings, TunnelProgramControlling& programControl,
                                                      const TemporaryFolder& folder, const RunningDevBackend& backend,
                                                      Clock& clock, Sleeper& sleeper) {
    const std::string identifier = "com.example.qiv.connect";
    const std::string provider = identifier + ".PacketTunnel";
    // The application's own copy of the program, as an install describes it.
    const auto manifest = EmbeddedTunnelProgram::embeddedManifest(folder.path() / "prefix");
    std::filesystem::create_directories(manifest.parent_path());
    std::ofstream(manifest) << nlohmann::json{
        {"identifier", provider},
        {"build", programVersion.bundleVersion},
        {"version", programVersion.shortVersion},
        {"configurationService",
         "qiv-tunnel.config"}}.dump();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string()));

    AppBundle bundle;
    bundle.identifier = identifier;
    bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
    AppServicesFactory::Options services{.clock = &clock, .sleeper = &sleeper};
    // The session bus is out of reach in another network namespace.
    services.secureStore = std::make_shared<InMemorySecureStore>();
    services.tunnelRunFolder = TunnelProgramRun::runFolder();
    services.tunnelProgram = TunnelProgramRun::selfPath().parent_path() / "qiv-tunnel";
    services.programControl = &programControl;
    services.installPrefix = folder.path() / "prefix";
    auto container =
        std::make_unique<AppContainer>(settings, bundle,
                                       AppContainer::Options{.services = services,
                                                             .notifications = {},
                                                             .browserEngine = test::scriptedBrowserEngine(),
                                                             .memoryPressure = &test::SilentMemoryPressure::make});
    EXPECT_TRUE(container->services().graph->hasConfigService());
    EXPECT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }, 20s));
    VPNHomeModel& model = container->vpn()->model();
    EXPECT_TRUE(spinUntil([&] { return model.nodeChoice().state().catalog.has_value(); }, 20s));
    return container;
}

// Clicks the VPN page's power button in `root` and waits for the tunnel to be
// connected; the authorisation guide, when it asks, is allowed. Answers how
// often it asked, or -1 when the tunnel never came up.
int connectWithThePowerButton(AppContainer& container, QWidget& root) {
    VPNHomeModel& model = container.vpn()->model();
    QWidget* power = nullptr;
    const bool shown = spinUntil(
        [&] {
            power = root.findChild<QWidget*>(QStringLiteral("vpn.powerButton"));
            return power != nullptr && power->isVisible();
        },
        5s);
    EXPECT_TRUE(shown) << "no power button";
    if (!shown) return -1;
    QTest::mouseClick(power, Qt::LeftButton, {}, power->rect().center());
    int guideAnswers = 0;
    const bool connected = spinUntil(
        [&] {
            if (model.state().prompt == VPNPrompt::authorizationGuide() && model.connection().hasPendingDecision()) {
                ++guideAnswers;
                model.connection().answerPrompt(true);
            }
            return model.state().phase.is(Kind::Connected);
        },
        60s);
    EXPECT_TRUE(connected) << VPNHomePresentation::detailText(model.state(), model.nodeChoice().state()).toStdString();
    return connected ? guideAnswers : -1;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AppContainerConnectEndToEnd, SignsInConnectsWithThePowerButtonAndQuitsWithTheTunnelConfirmedDown) {
    {
        OffscreenInside offscreen;
        QIV_RUN_IN_NETNS();
    }
    SystemClock clock;
    TimerSleeper sleeper;
    RunningDevBackend backend{clock, backendOptions()};
    TunnelProgramRun program;
    ASSERT_TRUE(program.running());
    TemporaryFolder folder;
    InMemoryKeyValueStore settings;
    ApprovedProgram programControl;
    auto container = containerOverTheProgram(settings, programControl, folder, backend, clock, sleeper);
    ASSERT_FALSE(::testing::Test::HasFailure());
    VPNHomeModel& model = container->vpn()->model();

    // The power button of the VPN page in the main window's root, through the gate to the model.
    std::vector<TrayStatus> tray;
    QObject::connect(container.get(), &AppContainer::trayStatusChanged,
                     [&](TrayStatus status) { tray.push_back(status); });
    container->shell().select(SidebarDestination::VPN);
    // Goes before the container, whose shell and model it shows.
    auto window =
        std::make_unique<MainShellView>(container->shell(), container->appVersion(), container->pageBuilder());
    MainShellView& root = *window;
    root.resize(1280, 800);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root, qiv::test::patienceMs));
    // The first connect adds the VPN configuration: the user allows it in the guide.
    EXPECT_EQ(connectWithThePowerButton(*container, root), 1);
    ASSERT_TRUE(model.state().phase.is(Kind::Connected));
    EXPECT_EQ(VPNHomePresentation::buttonTitle(model.state()), QStringLiteral("已连接"));
    const QString timerBefore = VPNHomePresentation::timerText(model.state(), model.connection().displayNow());
    waitReal(1500ms);
    EXPECT_NE(VPNHomePresentation::timerText(model.state(), model.connection().displayNow()), timerBefore);
    EXPECT_NE(VPNHomePresentation::timerText(model.state(), model.connection().displayNow()),
              QStringLiteral("--:--:--"));
    ASSERT_TRUE(spinUntil([&] { return container->trayStatus() == TrayStatus::Connected; }, 5s));
    EXPECT_EQ(tray.front(), TrayStatus::Connecting);
    EXPECT_EQ(tray.back(), TrayStatus::Connected);
    EXPECT_FALSE(showAndGrab(root, QStringLiteral("app-container-connected")).isNull());

    // Quitting: the hook returns only with the tunnel confirmed down.
    runTask(container->prepareTermination(), 30s);
    const auto own = runTask(container->services().graph->tunnel().ownState().readOwn({}));
    EXPECT_TRUE(!own || TunnelAuthenticationGuard::isDown(*own));
    EXPECT_TRUE(container->session().state().terminationPending);
    EXPECT_FALSE(container->services().graph->stack().backgroundTasksRunning());
    window.reset();
    container.reset();
}

// How the application is asked to quit.
struct QuitWay {
    const char* name;
    std::function<void(AppScenes& scenes)> ask;
};

// SIGTERM (a logout, the service manager's stop) with the tunnel up takes the
// road the quit key takes: the tunnel is brought down and confirmed down
// before the event loop ends, and the tunnel program, the system's, runs on.
// The scenes and the container then go as the program lets them go. The
// signal is a real one, to this process, through the delegate's listener.
TEST(AppContainerConnectEndToEnd, SIGTERMBringsTheTunnelDownAsTheQuitKeyDoes) {
    {
        OffscreenInside offscreen;
        QIV_RUN_IN_NETNS();
    }
    const std::vector<QuitWay> ways = {
        {"the quit key", [](AppScenes& scenes) { QTest::keyClick(&scenes.window(), Qt::Key_Q, Qt::ControlModifier); }},
        {"SIGTERM", [](AppScenes&) { EXPECT_EQ(::kill(::getpid(), SIGTERM), 0); }},
    };
    SystemClock clock;
    TimerSleeper sleeper;
    RunningDevBackend backend{clock, backendOptions()};
    TunnelProgramRun program;
    ASSERT_TRUE(program.running());
    const std::string resolverBefore = readText("/etc/resolv.conf");
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TemporaryFolder folder;
        InMemoryKeyValueStore settings;
        ApprovedProgram programControl;
        int terminations = 0;
        QStringList refusals;
        AppDelegate delegate{
            AppDelegate::Options{.terminate = [&terminations] { ++terminations; },
                                 .alert = [&refusals](const QString& title, const QString&) { refusals << title; },
                                 .hasTray = {}}};
        delegate.willFinishLaunching();
        auto container = containerOverTheProgram(settings, programControl, folder, backend, clock, sleeper);
        ASSERT_FALSE(::testing::Test::HasFailure());
        auto scenes = std::make_unique<AppScenes>(
            *container, delegate,
            AppScenes::Options{.sleeper = &sleeper, .trayHostExists = [] { return false; }, .instance = nullptr});
        scenes->start();
        MainWindow& window = scenes->window();
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
        container->shell().select(SidebarDestination::VPN);
        ASSERT_GE(connectWithThePowerButton(*container, scenes->shellView()), 0);
        ASSERT_FALSE(TunnelHost::tunLinks().empty()) << "no tunnel up";

        way.ask(*scenes);
        ASSERT_TRUE(spinUntil([&] { return terminations > 0; }, 30s)) << "the event loop was never ended";
        EXPECT_EQ(terminations, 1);
        EXPECT_TRUE(refusals.isEmpty()) << refusals.join(u' ').toStdString();
        const auto own = runTask(container->services().graph->tunnel().ownState().readOwn({}));
        EXPECT_TRUE(!own || TunnelAuthenticationGuard::isDown(*own));
        EXPECT_TRUE(TunnelHost::tunLinks().empty());
        EXPECT_EQ(TunnelHost::ruleCount("-4"), 0u);
        TunnelHost::expectRestored(resolverBefore);
        EXPECT_TRUE(container->session().state().terminationPending);
        EXPECT_FALSE(container->services().graph->stack().backgroundTasksRunning());
        EXPECT_TRUE(program.running()) << "the tunnel program ended with the application";
        // As the program's entry lets them go once its event loop has ended.
        scenes.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        container.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace qiv::test
