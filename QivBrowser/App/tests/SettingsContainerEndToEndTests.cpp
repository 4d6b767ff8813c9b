#include "QivBrowser/App/Bridges/SettingsShellBridge.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"

#include "AccountFeature/Session/AccountSession.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Views/Page/SettingsPageView.h"
#include "SettingsFeature/Views/Router/SettingsPagesView.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/SilentMemoryPressure.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtGui/QDesktopServices>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace qiv::test {
namespace {

// Takes the https addresses the desktop would open.
class SettingsContainerLinkCatcher final : public QObject {
    Q_OBJECT

public:
    SettingsContainerLinkCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~SettingsContainerLinkCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    std::vector<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.push_back(url); }
};

// The whole container against the development backend, as the program
// builds it from a bundle with the given version texts.
struct SettingsContainerRig {
    ManualClock clock;
    RunningDevBackend backend{clock};
    TemporaryFolder folder;
    InMemoryKeyValueStore settings;
    std::unique_ptr<AppContainer> container;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    explicit SettingsContainerRig(const std::map<std::string, QVariant>& versionInfo) {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string()));
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.installPrefix = folder.path() / "prefix";
        AppBundle bundle;
        bundle.identifier = "com.example.qiv.settings-container." + std::to_string(::getpid());
        bundle.info = versionInfo;
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        container =
            std::make_unique<AppContainer>(settings, bundle,
                                           AppContainer::Options{.services = services,
                                                                 .notifications = {},
                                                                 .browserEngine = scriptedBrowserEngine(),
                                                                 .memoryPressure = &test::SilentMemoryPressure::make,
                                                                 .launchClock = &clock});
    }
    ~SettingsContainerRig() {
        runTask(container->stopBackgroundWork());
        container.reset();
        for (int step = 0; step < 20; ++step) {
            clock.advance(std::chrono::seconds(5));
            QCoreApplication::processEvents();
        }
        qputenv("XDG_DATA_HOME", savedDataHome);
    }
};

// For the settings' share: the account it announces, the connection facts it
// copies and the settings pages in the main window.
struct SettingsContainerEndToEnd : ::testing::Test, SettingsContainerRig {
    SettingsContainerEndToEnd() : SettingsContainerRig({{AppBundle::shortVersionKey, QStringLiteral("1.2.3")}}) {}
};

TEST_F(SettingsContainerEndToEnd, TheSignedInAccountReachesTheSettingsAndItsPagesShow) {
    SettingsModel& model = container->settingsFeature().settings();
    std::vector<std::optional<std::string>> announced;
    QObject::connect(&model, &SettingsModel::changed, [&] {
        if (announced.empty() || announced.back() != model.accountId()) announced.push_back(model.accountId());
    });
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    ASSERT_TRUE(spinUntil([&] { return model.accountId().has_value(); }));
    const std::string uid = container->session().profile()->uid;
    EXPECT_EQ(announced, (std::vector<std::optional<std::string>>{uid})) << "announced once";
    EXPECT_EQ(container->settings().currentAccountId(), uid);
    EXPECT_EQ(container->settingsFeature().app().version, QStringLiteral("1.2.3"));

    // The connection facts are the VPN model's.
    const VPNConnectionState& vpn = container->vpn()->model().state();
    EXPECT_EQ(model.connection().connected, false);
    EXPECT_EQ(model.connection().authorized, vpn.authorization.isComplete());

    // 设置… opens the settings page under "我的", whose links open the shell's pages.
    ASSERT_TRUE(container->shell().perform(ShellCommand::Settings));
    EXPECT_EQ(container->shell().state().selection, SidebarDestination::Me);
    EXPECT_EQ(container->shell().currentFrame(), DesignFrame::M10);
    MainShellView view(container->shell(), container->appVersion(), container->pageBuilder());
    view.resize(1280, 800);
    EXPECT_FALSE(showAndGrab(view, QStringLiteral("app-settings-page")).isNull());
    auto* page = view.findChild<SettingsPageView*>();
    ASSERT_NE(page, nullptr);
    model.select(SettingsSection::Shortcuts);
    EXPECT_EQ(container->shell().currentFrame(), DesignFrame::M34);
    QCoreApplication::processEvents();
    EXPECT_FALSE(showAndGrab(view, QStringLiteral("app-settings-hotkeys")).isNull());
    EXPECT_NE(view.findChild<SettingsPagesView*>(), nullptr);
}

// A settings link leaves through the container's one opener, which announces
// it (the promotions hold back after it); a refused one is not announced.
TEST_F(SettingsContainerEndToEnd, SettingsLinksLeaveThroughTheContainersOpener) {
    SettingsContainerLinkCatcher desktop;
    QSignalSpy announced(container.get(), &AppContainer::externalNavigation);
    const SettingsFeature::OpenURL& openLink = container->settingsFeature().openURL();
    EXPECT_FALSE(openLink(QUrl(QStringLiteral("http://example.com/help"))));
    EXPECT_EQ(announced.count(), 0);
    const QUrl help(QStringLiteral("https://example.com/help"));
    EXPECT_TRUE(openLink(help));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(desktop.opened, std::vector<QUrl>{help});
}

// The version and build as the bundle writes them, "0" for one it lacks, on
// the about page, in the settings' information and beside the sidebar; the
// backend is told the version, or "0.0.0" without one.
TEST(SettingsContainerVersion, TheBundlesTextsShowWithTheirDefaults) {
    using Info = std::map<std::string, QVariant>;
    // The bundle's version and build texts, "" leaving one out.
    const auto info = [](const char* version, const char* build) {
        Info result;
        if (*version) result[AppBundle::shortVersionKey] = QString::fromUtf8(version);
        if (*build) result[AppBundle::buildVersionKey] = QString::fromUtf8(build);
        return result;
    };
    struct Case {
        const char* name;
        Info info;
        QString shownVersion;
        QString shownBuild;
        std::string toldVersion;
    } cases[] = {
        {"both given", info("1.2.3", "45"), "1.2.3", "45", "1.2.3"},
        {"no version, a build with a leading zero", info("", "0042"), "0", "0042", "0.0.0"},
        {"neither", info("", ""), "0", "0", "0.0.0"},
        {"a blank version, a build that is no number", info(" ", "7b"), "0", "7b", "0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsContainerRig rig(c.info);
        AppContainer& container = *rig.container;
        EXPECT_EQ(container.appVersion(), c.shownVersion);
        EXPECT_EQ(container.settingsFeature().app().version, c.shownVersion);
        EXPECT_EQ(container.settingsFeature().app().build, c.shownBuild);

        // The about page in the main window shows them (once signed in: the page waits for the service).
        ASSERT_TRUE(spinUntil([&] { return container.session().isSignedIn(); }));
        ASSERT_TRUE(container.shell().perform(ShellCommand::About));
        MainShellView view(container.shell(), container.appVersion(), container.pageBuilder());
        view.resize(1280, 800);
        EXPECT_FALSE(showAndGrab(view, QStringLiteral("app-about-version-") + QString::number(&c - cases)).isNull());
        const QString line = QStringLiteral("Linux 版 v%1（Build %2）").arg(c.shownVersion, c.shownBuild);
        QStringList shown;
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (label->isVisible()) shown << label->text();
        }
        EXPECT_TRUE(shown.contains(line)) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Linux · v") + c.shownVersion))
            << shown.join(QStringLiteral(" | ")).toStdString();

        const auto requests = rig.backend->requests();
        ASSERT_FALSE(requests.empty());
        for (const auto& request : requests) {
            EXPECT_EQ(request.header("X-App-Version"), c.toldVersion) << request.path;
        }
    }
}

}  // namespace
}  // namespace qiv::test

#include "SettingsContainerEndToEndTests.moc"
