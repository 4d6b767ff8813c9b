// The container's background services in the whole application: usage
// reaching the development backend's event log, the configuration loop and
// the search and translation models of both windows.
#include "AccountFeature/Session/AccountSession.h"
#include "BrowserFeature/Search/BrowserSearchModel.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "QivBrowser/App/Bridges/BrowserShellBridge.h"
#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/Services/AppServiceGraph.h"
#include "QivBrowser/App/Services/UpdateController.h"
#include "QivBrowser/App/Services/UsageTracking.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/SilentMemoryPressure.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

struct AppServicesApprovedProgram final : TunnelProgramControlling {
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{TunnelProgramVersion{"1", "0.1.0"}, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        co_return TunnelProgramApproval::approved();
    }
};

// The container against the development backend, every wait and every
// usage slice on the manual clock.
struct AppServicesEndToEnd : ::testing::Test {
    ManualClock clock;
    RunningDevBackend backend{clock};
    TemporaryFolder folder;
    InMemoryKeyValueStore settings;
    AppServicesApprovedProgram programControl;
    std::unique_ptr<AppContainer> container;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    AppServicesEndToEnd() {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string()));
        static int count = 0;
        AppBundle bundle;
        bundle.identifier = "com.example.qiv.services." + std::to_string(::getpid()) + "." + std::to_string(++count);
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        bundle.info[AppBundle::shortVersionKey] = QStringLiteral("1.2.3");
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock, .uptimeClock = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.programControl = &programControl;
        services.installPrefix = folder.path() / "prefix";
        container =
            std::make_unique<AppContainer>(settings, bundle,
                                           AppContainer::Options{.services = services,
                                                                 .notifications = {},
                                                                 .browserEngine = scriptedBrowserEngine(),
                                                                 .memoryPressure = &test::SilentMemoryPressure::make});
    }
    ~AppServicesEndToEnd() override {
        if (container) runTask(container->stopBackgroundWork());
        container.reset();
        for (int step = 0; step < 20; ++step) {
            clock.advance(5s);
            QCoreApplication::processEvents();
        }
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

    void pass(Nanoseconds span) {
        clock.advance(span);
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    }
};

TEST_F(AppServicesEndToEnd, ForegroundUsageReachesTheBackendsEventLog) {
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    UsageTracking& usage = *container->services().usageTracking;
    ASSERT_TRUE(usage.started());
    const std::string uid = container->session().profile()->uid;

    // Whatever the display made of the application so far: it leaves the
    // front, comes back (the slice starts now) and one loop sample follows.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    pass(0s);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    pass(0s);
    pass(30s);
    // Leaving the front flushes the buffer to the backend.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    const auto usageEvents = [&] {
        std::vector<nlohmann::json> found;
        for (const auto& event : backend->recordedEvents()) {
            if (event["type"] == "app_usage" || event["type"] == "vpn_usage") found.push_back(event);
        }
        return found;
    };
    ASSERT_TRUE(spinUntil([&] { return !usageEvents().empty(); }));
    const auto events = usageEvents();
    ASSERT_EQ(events.size(), 1u) << nlohmann::json(events).dump();
    EXPECT_EQ(events[0]["type"], "app_usage");
    EXPECT_EQ(events[0]["uid"], uid);
    EXPECT_EQ(events[0]["props"], nlohmann::json({{"duration_ms", 30000}}));
}

TEST_F(AppServicesEndToEnd, TheBrowserFollowsTheHeldConfigurationEverySecond) {
    QSignalSpy applied(container.get(), &AppContainer::remoteConfigurationApplied);
    // The first pass on the first turn: the built-in configuration.
    ASSERT_TRUE(spinUntil([&] { return applied.count() >= 1; }));
    // Signed in, the account session fetched the backend's configuration; the next pass brings it.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    pass(1s);
    EXPECT_EQ(container->browser().state().configuration.homeURL.toString(),
              QStringLiteral("https://www.qiv.example/home"));
    // The support page's channels and chat switch follow the same pass.
    EXPECT_EQ(container->settingsFeature().supportCenter().supportEmail(), QStringLiteral("support@qiv.example"));
    EXPECT_TRUE(container->settingsFeature().supportChat().available());
    const int passes = applied.count();
    pass(1s);
    EXPECT_EQ(applied.count(), passes + 1);
    // Ended with the rest of the background work.
    runTask(container->stopBackgroundWork());
    pass(5s);
    EXPECT_EQ(applied.count(), passes + 1);
}

TEST_F(AppServicesEndToEnd, BothWindowsGetSearchAndTranslationModelsOfTheirOwn) {
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    BrowserSession& normal = container->browser();
    EXPECT_EQ(normal.state().translation, &container->translation());

    BrowserPreferences qiv = normal.state().preferences;
    qiv.engine = BrowserSearchEngineChoice::Qiv;
    normal.setPreferences(qiv);
    normal.search(QStringLiteral("天气"), BrowserOpenDisposition::CurrentTab);
    ASSERT_NE(normal.activeSearch(), nullptr);
    EXPECT_EQ(normal.activeSearch()->state().input, QStringLiteral("天气"));

    IncognitoWindowController& incognito = container->browserBridge().incognito();
    incognito.setPresentsWindows(false);
    incognito.open();
    BrowserSession* hidden = incognito.session();
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(hidden->state().translation, nullptr);
    EXPECT_NE(hidden->state().translation, &container->translation());
    hidden->search(QStringLiteral("新闻"), BrowserOpenDisposition::CurrentTab);
    ASSERT_NE(hidden->activeSearch(), nullptr);
    EXPECT_NE(hidden->activeSearch(), normal.activeSearch());
    incognito.close();
}

TEST_F(AppServicesEndToEnd, ADevelopmentBuildRefusesTheUpdateCheckSoThePageOpensInstead) {
    // No key in this build: the about page falls back to its configured page.
    EXPECT_TRUE(UpdateController::buildKeys().publicKey.empty());
    const AboutModel::InstallUpdate hook = UpdateController::installHook(&container->updater());
    EXPECT_FALSE(hook(QUrl(QStringLiteral("https://updates.qiv.example/feed"))));
    EXPECT_FALSE(container->updater().checking());
}

}  // namespace
}  // namespace qiv::test
