#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/Services/AppServiceGraph.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"

#include "AccountFeature/Session/AccountSession.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/SilentMemoryPressure.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNFeature/Model/SpeedtestModel.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNFeature/Views/Page/VPNPageView.h"
#include "VPNSystem/SpeedTest/KeyValueSpeedtestHistoryStore.h"
#include "VPNSystem/SpeedTest/NetworkPathObserver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

// The system's approval of the tunnel program, as an installed program has it.
struct SpeedtestEndToEndApproved final : TunnelProgramControlling {
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{TunnelProgramVersion{"1", "0.1.0"}, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        co_return TunnelProgramApproval::approved();
    }
};

// The manual clock, except that every monotonic reading moves on by a
// microsecond, as a real clock's does: a request on loopback can end before
// the test moves the time, and a transfer of no duration measures nothing.
class SpeedtestEndToEndClock final : public Clock {
public:
    explicit SpeedtestEndToEndClock(const ManualClock& manual) : manual_(manual) {}
    Date now() const override { return manual_.now(); }
    Nanoseconds uptime() const override { return manual_.uptime() + std::chrono::microseconds(++reads_); }

private:
    const ManualClock& manual_;
    mutable std::int64_t reads_ = 0;
};

// The application's container against the development backend, twice over
// the same preferences: a run, then a restart.
struct SpeedtestEndToEnd : ::testing::Test {
    ManualClock clock;
    SpeedtestEndToEndClock readings{clock};
    RunningDevBackend backend{clock};
    TemporaryFolder folder;
    InMemoryKeyValueStore settings;
    SpeedtestEndToEndApproved programControl;
    std::unique_ptr<AppContainer> container;
    const std::string identifier =
        "com.example.qiv.speedtest." + std::to_string(::getpid()) + "." + std::to_string(++built());
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    SpeedtestEndToEnd() { qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string())); }
    ~SpeedtestEndToEnd() override {
        stop();
        qputenv("XDG_DATA_HOME", savedDataHome);
    }
    static int& built() {
        static int count = 0;
        return count;
    }

    void build() {
        AppBundle bundle;
        bundle.identifier = identifier;
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        bundle.info[AppBundle::shortVersionKey] = QStringLiteral("1.2.3");
        AppServicesFactory::Options services{.clock = &readings, .sleeper = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.programControl = &programControl;
        services.installPrefix = folder.path() / "prefix";
        container = std::make_unique<AppContainer>(
            settings, bundle,
            AppContainer::Options{
                .services = services,
                .notifications = {},
                .browserEngine = test::scriptedBrowserEngine(std::make_shared<ScriptedBrowserPageLog>()),
                .memoryPressure = &test::SilentMemoryPressure::make});
        ASSERT_TRUE(
            spinUntil([&] { return container->session().isSignedIn(); }, std::chrono::milliseconds(patienceMs)));
    }

    void stop() {
        if (!container) return;
        runTask(container->stopBackgroundWork());
        container.reset();
        for (int step = 0; step < 20; ++step) {
            clock.advance(5s);
            QCoreApplication::processEvents();
        }
    }

    // Lets the test's virtual time run at most as fast as real time until
    // `done`: the pacing of the loss packets, the transfers' durations and
    // their no-progress limits keep their proportions to the real exchanges
    // on loopback. Each turn of the event loop moves it by 50 ms at most, so
    // a test held off the processor finds the replies that came meanwhile
    // before their limits are due. At eight times real time, a sanitized
    // build on a busy machine overran the pings' limits.
    bool runClockUntil(const std::function<bool()>& done) {
        QElapsedTimer real;
        real.start();
        return spinUntil(
            [&] {
                if (done()) return true;
                QThread::usleep(200);
                clock.advance(std::min<Nanoseconds>(std::chrono::nanoseconds(real.nsecsElapsed()), 50ms));
                real.restart();
                return false;
            },
            300s);
    }

    SpeedtestModel& speedtest() {
        SpeedtestModel* model = container->vpn()->model().speedtest();
        EXPECT_NE(model, nullptr) << "the application has no speed test";
        return *model;
    }
};

TEST_F(SpeedtestEndToEnd, MeasuresLossDownloadAndUploadAndListsTheResultAfterARestart) {
    // The speed test asks the system's path first and refuses to run without a usable one.
    if (PathSignature::readSystem().status != PathSignature::satisfied)
        GTEST_SKIP() << "this machine has no default route on an interface that is up";
    build();
    std::unique_ptr<QWidget> page(container->pageBuilder()(SidebarDestination::VPN, DesignFrame::M14));
    page->resize(1040, 760);
    EXPECT_FALSE(showAndGrab(*page, QStringLiteral("speedtest-e2e-before")).isNull());
    ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("speedtest.page")), nullptr);
    SpeedtestModel& model = speedtest();
    ASSERT_TRUE(runClockUntil([&] { return model.state().phase == SpeedtestPhase::Idle; }));

    model.primaryAction();
    ASSERT_TRUE(runClockUntil(
        [&] { return model.state().phase != SpeedtestPhase::Idle && model.state().phase != SpeedtestPhase::Running; }));
    ASSERT_EQ(model.state().phase, SpeedtestPhase::Completed)
        << model.state().message.value_or(QString()).toStdString();
    const auto result = model.state().result;
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lossPercent, 0);
    ASSERT_TRUE(result->downloadMbps && result->uploadMbps)
        << "download " << result->downloadMbps.value_or(-1) << ", upload " << result->uploadMbps.value_or(-1);
    EXPECT_GT(*result->downloadMbps, 0);
    EXPECT_GT(*result->uploadMbps, 0);
    EXPECT_EQ(backend->echoedPackets(), 100u);
    EXPECT_EQ(backend->refusedDatagrams(), 0u);
    EXPECT_FALSE(showAndGrab(*page, QStringLiteral("speedtest-e2e-completed")).isNull());
    page.reset();

    // The preferences hold it, as a new store reads them.
    const auto stored = runTask(KeyValueSpeedtestHistoryStore(settings).read());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], *result);

    // A restart over the same preferences lists it.
    stop();
    build();
    std::unique_ptr<QWidget> again(container->pageBuilder()(SidebarDestination::VPN, DesignFrame::M14));
    again->resize(1040, 760);
    EXPECT_FALSE(showAndGrab(*again, QStringLiteral("speedtest-e2e-after-restart")).isNull());
    SpeedtestModel& restarted = speedtest();
    ASSERT_TRUE(spinUntil([&] { return !restarted.state().history.empty(); }, std::chrono::milliseconds(patienceMs)));
    EXPECT_EQ(restarted.state().history.front(), *result);
    again.reset();
}

}  // namespace
}  // namespace qiv::test
