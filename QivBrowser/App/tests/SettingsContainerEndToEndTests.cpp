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

#include <gtest/gtest.h>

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
// builds it, for the settings' share: the account it announces, the
// connection facts it copies and the settings pages in the main window.
struct SettingsContainerEndToEnd : ::testing::Test {
    ManualClock clock;
    RunningDevBackend backend{clock};
    TemporaryFolder folder;
    InMemoryKeyValueStore settings;
    std::unique_ptr<AppContainer> container;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    SettingsContainerEndToEnd() {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string()));
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.installPrefix = folder.path() / "prefix";
        AppBundle bundle;
        bundle.identifier = "com.example.qiv.settings-container." + std::to_string(::getpid());
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        bundle.info[AppBundle::shortVersionKey] = QStringLiteral("1.2.3");
        container =
            std::make_unique<AppContainer>(settings, bundle,
                                           AppContainer::Options{.services = services,
                                                                 .notifications = {},
                                                                 .browserEngine = scriptedBrowserEngine(),
                                                                 .memoryPressure = &test::SilentMemoryPressure::make,
                                                                 .launchClock = &clock});
    }
    ~SettingsContainerEndToEnd() override {
        runTask(container->stopBackgroundWork());
        container.reset();
        for (int step = 0; step < 20; ++step) {
            clock.advance(std::chrono::seconds(5));
            QCoreApplication::processEvents();
        }
        qputenv("XDG_DATA_HOME", savedDataHome);
    }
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

}  // namespace
}  // namespace qiv::test

#include "SettingsContainerEndToEndTests.moc"
