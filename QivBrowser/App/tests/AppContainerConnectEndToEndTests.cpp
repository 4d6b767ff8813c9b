// The application's connect road through the composition: the container over
// the development backend, the built qiv-tunnel with the stand-in core, inside
// a network namespace pair (root). Real time throughout.

#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"

#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Session/SessionConnectionGate.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "CoreKit/InMemorySecureStore.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Services/AppServiceGraph.h"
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

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <fstream>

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

    InMemoryKeyValueStore settings;
    ApprovedProgram programControl;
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
    ASSERT_TRUE(container->services().graph->hasConfigService());
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }, 20s));
    VPNHomeModel& model = container->vpn()->model();
    ASSERT_TRUE(spinUntil([&] { return model.nodeChoice().state().catalog.has_value(); }, 20s));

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
    QWidget* power = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            power = root.findChild<QWidget*>(QStringLiteral("vpn.powerButton"));
            return power != nullptr && power->isVisible();
        },
        5s));
    QTest::mouseClick(power, Qt::LeftButton, {}, power->rect().center());
    // The first connect adds the VPN configuration: the user allows it in the guide.
    int guideAnswers = 0;
    ASSERT_TRUE(spinUntil(
        [&] {
            if (model.state().prompt == VPNPrompt::authorizationGuide() && model.connection().hasPendingDecision()) {
                ++guideAnswers;
                model.connection().answerPrompt(true);
            }
            return model.state().phase.is(Kind::Connected);
        },
        60s))
        << VPNHomePresentation::detailText(model.state(), model.nodeChoice().state()).toStdString();
    EXPECT_EQ(guideAnswers, 1);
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

}  // namespace
}  // namespace qiv::test
