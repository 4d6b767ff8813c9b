#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountChannelModel.h"
#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Rules/BrowserVPNStatus.h"
#include "BrowserFeature/Search/BrowserSearchModel.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserLibraryPageModel.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "BrowserFeature/Stores/FileBrowserLibraryStore.h"
#include "BrowserFeature/Stores/FileBrowserTabRepository.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Pages/Library/BrowserLibraryPageView.h"
#include "BrowserFeature/Views/Sheets/BrowserModalHost.h"
#include "BrowserFeature/Views/Sheets/ClearDataSheet.h"
#include "BrowserFeature/Views/Window/BrowserPageView.h"
#include "QivBrowser/App/Bridges/BrowserShellBridge.h"
#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"
#include "QivBrowser/Lifecycle/WindowControlButton.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"

#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Session/SessionConnectionGate.h"
#include "AccountFeature/Views/SessionGateView.h"
#include "BrowserFeature/Views/Toolbar/BrowserToolbar.h"
#include "BrowserFeature/Views/Toolbar/Omnibox.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "QivBrowser/App/Bridges/AccountShellBridge.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Services/AppServiceGraph.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/Menus/ShellCommands.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/ScriptedSecureStore.h"
#include "TestSupport/TemporaryFolder.h"
#include "TunnelSupport/Install/EmbeddedTunnelProgram.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNFeature/Views/Page/VPNPageView.h"

#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

// The system's approval of the tunnel program, as an installed program has it.
struct AppContainerApprovedProgram final : TunnelProgramControlling {
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{TunnelProgramVersion{"1", "0.1.0"}, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        co_return TunnelProgramApproval::approved();
    }
};

// A memory-pressure source the test fires by hand: what the container hands
// it is kept where the test can reach it, also after the container is gone.
struct AppContainerPressureHandle {
    MemoryPressureSource::Handler handler;
    int starts = 0;
};

struct AppContainerFakePressureSource final : MemoryPressureSource {
    std::shared_ptr<AppContainerPressureHandle> handle;
    void start(Handler handler) override {
        ++handle->starts;
        handle->handler = std::move(handler);
    }
};

// The whole container in this process: the development backend on
// 127.0.0.1, the session's keyring (scripts/with-test-keyring) under an
// identifier of this test's own, a tunnel program that is not running, and
// the manual clock for every wait of the application.
struct AppContainerEndToEnd : ::testing::Test {
    ManualClock clock;
    RunningDevBackend backend{clock};
    TemporaryFolder folder;
    InMemoryKeyValueStore settings;
    AppContainerApprovedProgram programControl;
    std::unique_ptr<AppContainer> container;
    std::shared_ptr<ScriptedBrowserPageLog> pages = std::make_shared<ScriptedBrowserPageLog>();
    std::shared_ptr<AppContainerPressureHandle> pressure = std::make_shared<AppContainerPressureHandle>();
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    AppContainerEndToEnd() {
        // The configuration cache goes below the data folder.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string()));
    }
    ~AppContainerEndToEnd() override {
        if (container) runTask(container->stopBackgroundWork());
        container.reset();
        // Work that outlived its owner sleeps on the manual clock (the tunnel
        // status producer between looks): waking it lets it see its owner gone and end.
        for (int step = 0; step < 20; ++step) {
            clock.advance(std::chrono::seconds(5));
            QCoreApplication::processEvents();
        }
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

    static std::string uniqueIdentifier() {
        static int count = 0;
        return "com.example.qiv.container." + std::to_string(::getpid()) + "." + std::to_string(++count);
    }

    AppBundle bundle() const {
        AppBundle bundle;
        bundle.identifier = uniqueIdentifier();
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        bundle.info[AppBundle::shortVersionKey] = QStringLiteral("1.2.3");
        return bundle;
    }

    void build(std::shared_ptr<SecureStore> secureStore = nullptr,
               const std::function<void(AppServicesFactory::Options&)>& adjust = {}) {
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
        services.secureStore = std::move(secureStore);
        services.tunnelRunFolder = folder.path() / "run";
        services.programControl = &programControl;
        services.installPrefix = folder.path() / "prefix";
        if (adjust) adjust(services);
        AppContainer::MemoryPressureMaker memoryPressure = [handle = pressure] {
            auto source = std::make_unique<AppContainerFakePressureSource>();
            source->handle = handle;
            return source;
        };
        container =
            std::make_unique<AppContainer>(settings, bundle(),
                                           AppContainer::Options{.services = services,
                                                                 .notifications = {},
                                                                 .browserEngine = test::scriptedBrowserEngine(pages),
                                                                 .memoryPressure = std::move(memoryPressure)});
    }

    static bool isGate(QWidget* page) { return qobject_cast<SessionGateView*>(page) != nullptr; }

    // The main window's root over the container, as the program builds it; `check` looks at it shown.
    void screenshot(const QString& name, const std::function<void(QWidget&)>& check = {}) {
        MainShellView view(container->shell(), container->appVersion(), container->pageBuilder());
        view.resize(1280, 800);
        EXPECT_FALSE(showAndGrab(view, name).isNull());
        if (check) check(view);
    }
};

TEST_F(AppContainerEndToEnd, SignInFillsTheAccountCardAndTheVPNModelReadsNotConnected) {
    build();
    // Before the event loop runs: starting, the gate on the VPN page.
    EXPECT_TRUE(std::holds_alternative<AccountSession::Starting>(container->session().state().phase));
    std::unique_ptr<QWidget> starting(container->pageBuilder()(SidebarDestination::VPN, std::nullopt));
    EXPECT_TRUE(isGate(starting.get()));
    container->shell().select(SidebarDestination::VPN);
    screenshot(QStringLiteral("app-container-starting"), [](QWidget& view) {
        auto* gate = view.findChild<SessionGateView*>();
        ASSERT_NE(gate, nullptr);
        EXPECT_TRUE(gate->isVisible());
        EXPECT_FALSE(gate->retryButton()->isVisible());
    });

    ASSERT_TRUE(spinUntil([&] { return container->shell().state().account != ShellAccountSummary::placeholder(); }));
    AccountSession& session = container->session();
    ASSERT_TRUE(session.isSignedIn());
    // The background work was started before the account session.
    EXPECT_TRUE(container->services().graph->stack().backgroundTasksRunning());
    VPNHomeModel& model = container->vpn()->model();
    ASSERT_TRUE(model.nodeChoice().state().profile.has_value());
    EXPECT_EQ(model.nodeChoice().state().profile->uid, session.profile()->uid);
    EXPECT_EQ(container->shell().state().account, model.shellAccountSummary());
    EXPECT_EQ(model.state().phase.kind(), VPNHomeModel::Phase::Kind::Idle);
    EXPECT_TRUE(VPNHomePresentation::pillText(model.state()).startsWith(QStringLiteral("未连接")));
    EXPECT_EQ(container->trayStatus(), TrayStatus::Disconnected);
    // Signed in: the VPN bridge's page, and none for a destination no bridge serves yet.
    std::unique_ptr<QWidget> signedIn(container->pageBuilder()(SidebarDestination::VPN, std::nullopt));
    auto* page = qobject_cast<VPNPageView*>(signedIn.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->frame(), DesignFrame::M01);
    signedIn.reset();
    std::unique_ptr<QWidget> collections(container->pageBuilder()(SidebarDestination::Collections, std::nullopt));
    EXPECT_NE(collections ? collections->findChild<BrowserLibraryPageView*>() : nullptr, nullptr);
    collections.reset();
    EXPECT_EQ(container->shell().connection(), &container->connectionGate());
    screenshot(QStringLiteral("app-container-signed-in"), [](QWidget& view) {
        EXPECT_EQ(view.findChild<SessionGateView*>(), nullptr);
        EXPECT_NE(view.findChild<VPNPageView*>(), nullptr);
    });
}

// The one account centre, over the container's session, with the factory's
// channel functions against the backend and the VPN model's phase.
TEST_F(AppContainerEndToEnd, TheAccountCentreReadsAndBindsTheChannelOfTheSignedInAccount) {
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    AccountCenter& center = container->accountCenter();
    AccountChannelModel& channel = center.channel();
    EXPECT_EQ(&center.session(), &container->session());
    EXPECT_FALSE(center.hooks().isVPNConnected());
    EXPECT_TRUE(channel.available());
    runTask(channel.pageAppeared());
    EXPECT_TRUE(channel.state().code.isEmpty());
    channel.setInput(QStringLiteral("welcome"));
    runTask(channel.bind());
    EXPECT_EQ(channel.state().code, QStringLiteral("welcome"));
    EXPECT_EQ(channel.state().message, QStringLiteral("渠道绑定成功"));
    channel.pageDisappeared();
}

// The settings area's consent reports reach the backend through the upload
// queue: for the given account, and for whoever is signed in.
TEST_F(AppContainerEndToEnd, SettingsConsentReportsReachTheBackend) {
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    const std::string uid = container->session().profile()->uid;
    const SettingsDataSources& settings = container->services().settings;
    ASSERT_NE(settings.operations, nullptr);
    ASSERT_NE(settings.assist, nullptr);
    EXPECT_EQ(settings.consents, &container->services().graph->stack().dataSharingConsents());

    runTask(settings.reportConsentForAccount(DataSharingConsent::Vision, true, uid));
    runTask(settings.reportConsent(DataSharingConsent::AI, false));
    ASSERT_TRUE(spinUntil([&] {
        std::size_t items = 0;
        for (const auto& upload : backend->recordedConsents()) items += upload["items"].size();
        return items >= 2;
    }));
    std::vector<std::pair<std::string, bool>> recorded;
    for (const auto& upload : backend->recordedConsents()) {
        EXPECT_EQ(upload["uid"], uid);
        for (const auto& item : upload["items"]) recorded.emplace_back(item["doc"], item["granted"]);
    }
    EXPECT_EQ(recorded,
              (std::vector<std::pair<std::string, bool>>{{"vision_processing", true}, {"ai_processing", false}}));
}

// Withdrawing the AI consent in the settings takes back the search results of
// both windows, the main and the incognito one; withdrawing the translation
// consent takes back their translations. Each leaves what the other covers.
TEST_F(AppContainerEndToEnd, AWithdrawnConsentClearsWhatBothWindowsHoldOfIt) {
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    DataSharingConsentCenter& consents = container->settingsFeature().consents();
    runTask(consents.load());
    for (const DataSharingConsent consent : {DataSharingConsent::AI, DataSharingConsent::Translation}) {
        bool granted = false;
        spawn([&consents, consent, &granted]() -> QCoro::Task<void> {
            granted = co_await consents.requestConsent(consent);
        });
        ASSERT_TRUE(spinUntil([&] { return consents.pendingRequest() == consent; }));
        consents.answer(true);
        ASSERT_TRUE(spinUntil([&] { return granted; }));
    }
    IncognitoWindowController& incognito = container->browserBridge().incognito();
    incognito.open();
    ASSERT_NE(incognito.session(), nullptr);
    const std::pair<const char*, BrowserSession*> windows[] = {{"main", &container->browser()},
                                                               {"incognito", incognito.session()}};
    ASSERT_NE(windows[0].second->state().translation, windows[1].second->state().translation);

    // A search answered and a text translated in each window.
    for (const auto& [name, session] : windows) {
        BrowserPreferences preferences = session->state().preferences;
        preferences.engine = BrowserSearchEngineChoice::Qiv;
        session->setPreferences(preferences);
        session->search(QStringLiteral("天气"), BrowserOpenDisposition::CurrentTab);
        BrowserSearchModel* search = session->activeSearch();
        ASSERT_NE(search, nullptr) << name;
        search->setSearchConsent(true);
        runTask(search->submit());
        ASSERT_TRUE(search->state().result.has_value())
            << name << ": " << search->state().error.value_or("").toStdString();
        BrowserTranslationModel* translation = session->state().translation;
        ASSERT_NE(translation, nullptr) << name;
        translation->setInput(QStringLiteral("你好"));
        runTask(translation->translate(false));
        ASSERT_FALSE(translation->state().result.isEmpty())
            << name << ": " << translation->state().error.value_or("").toStdString();
    }

    runTask(consents.setEnabled(DataSharingConsent::AI, false));
    for (const auto& [name, session] : windows) {
        const BrowserSearchModel::State& search = session->activeSearch()->state();
        EXPECT_FALSE(search.result.has_value()) << name;
        EXPECT_TRUE(search.input.isEmpty()) << name;
        EXPECT_FALSE(session->state().translation->state().result.isEmpty()) << name << ": not the AI's";
    }

    runTask(consents.setEnabled(DataSharingConsent::Translation, false));
    for (const auto& [name, session] : windows) {
        const BrowserTranslationModel::State& translation = session->state().translation->state();
        EXPECT_TRUE(translation.result.isEmpty()) << name;
        EXPECT_TRUE(translation.input.isEmpty()) << name;
    }
    incognito.close();
}

// A run from a build tree cannot install the tunnel program: the guide says
// so. A prefix with the installer and the program's copy counts as installed.
TEST_F(AppContainerEndToEnd, TheVPNModelReadsWhetherTheApplicationRunsFromAnInstallLayout) {
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    const VPNHomeModel& bare = container->vpn()->model();
    EXPECT_FALSE(bare.connection().isRunningFromInstallLayout());
    EXPECT_EQ(VPNHomePresentation::authorizationGuidePage(bare.state(), bare.connection().isRunningFromInstallLayout()),
              AuthorizationGuidePage::moveToApplications());
}

TEST_F(AppContainerEndToEnd, AnInstallLayoutUnderThePrefixCountsAsInstalled) {
    const auto prefix = folder.path() / "prefix";
    std::filesystem::create_directories(prefix / "libexec");
    std::ofstream(prefix / "libexec" / "qiv-tunnel-install") << "#!/bin/sh\n";
    std::filesystem::create_directories(prefix / "share" / "qiv-browser" / "tunnel");
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    const VPNHomeModel& installed = container->vpn()->model();
    EXPECT_TRUE(installed.connection().isRunningFromInstallLayout());
    EXPECT_NE(VPNHomePresentation::authorizationGuidePage(installed.state(),
                                                          installed.connection().isRunningFromInstallLayout()),
              AuthorizationGuidePage::moveToApplications());
}

// The quit hook brings the tunnel down through the account session itself:
// here the tunnel program cannot be asked, so its being down is not
// confirmed, the hook fails and the application stays, its work still running.
TEST_F(AppContainerEndToEnd, QuitHookFailsWhileTheTunnelIsNotConfirmedDown) {
    // A tunnel program's run folder without the program answering in it.
    std::filesystem::create_directories(folder.path() / "run");
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    std::vector<bool> pendingSeen;
    QObject::connect(&container->session(), &AccountSession::changed,
                     [&] { pendingSeen.push_back(container->session().state().terminationPending); });
    std::optional<std::string> failure;
    try {
        runTask(container->prepareTermination());
    } catch (const DomainError& error) {
        failure = error.userMessage();
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(TunnelAuthenticationGuard::unreadableText), std::string::npos) << *failure;
    // The session's own preparation ran (the mark was raised), and was taken back.
    EXPECT_NE(std::find(pendingSeen.begin(), pendingSeen.end(), true), pendingSeen.end());
    EXPECT_FALSE(container->session().state().terminationPending);
    EXPECT_TRUE(container->services().graph->stack().backgroundTasksRunning());
    EXPECT_TRUE(container->session().isSignedIn());
}

// No tunnel program installed, and nobody the system could ask for the
// administrator's password: pkexec (a stand-in found first on PATH) finds no
// authentication agent. The connect ends at once with a text that says so,
// and nothing was installed; the incognito page then says the VPN is off.
TEST_F(AppContainerEndToEnd, AConnectNobodyCanAuthorizeEndsAtOnceWithATextThatSaysSo) {
    const auto prefix = folder.path() / "prefix";
    std::filesystem::create_directories(prefix / "libexec");
    std::ofstream(prefix / "libexec" / "qiv-tunnel-install") << "#!/bin/sh\n";
    std::filesystem::create_directories(prefix / "share" / "qiv-browser" / "tunnel");
    const auto bin = folder.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto ran = folder.path() / "pkexec-ran";
    std::ofstream(bin / "pkexec")
        << "#!/bin/sh\ntouch '" << ran.string()
        << "'\necho 'Error executing command as another user: No authentication agent found.' "
           ">&2\nexit 127\n";
    std::filesystem::permissions(bin / "pkexec", std::filesystem::perms::owner_all);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + savedPath);
    const auto system = folder.path() / "system";
    build(nullptr, [&](AppServicesFactory::Options& services) {
        services.programControl = nullptr;  // the system's own: the manifest, systemd and pkexec
        services.systemPrefix = system;
    });
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    VPNHomeModel& model = container->vpn()->model();
    ASSERT_TRUE(model.connection().isRunningFromInstallLayout());
    model.connection().toggleConnection();
    ASSERT_TRUE(spinUntil([&] { return model.connection().hasPendingDecision(); }, 10s));
    ASSERT_EQ(model.state().prompt, VPNPrompt::authorizationGuide());
    model.connection().answerPrompt(true);
    ASSERT_TRUE(spinUntil([&] { return model.state().phase.is(VPNHomeModel::Phase::Kind::Idle); }, 10s))
        << VPNHomePresentation::detailText(model.state(), model.nodeChoice().state()).toStdString();
    qputenv("PATH", savedPath);
    EXPECT_TRUE(std::filesystem::exists(ran));
    const QString text =
        QStringLiteral("VPN 启动失败：隧道程序未能启用：无法弹出系统授权窗口（没有运行 polkit 身份验证代理）");
    EXPECT_EQ(model.state().errorMessage, text);
    EXPECT_EQ(VPNHomePresentation::detailText(model.state(), model.nodeChoice().state()), text);
    EXPECT_EQ(model.state().prompt, std::nullopt);
    // Nothing half-installed: no manifest of the system's program, no VPN configuration.
    EXPECT_FALSE(std::filesystem::exists(EmbeddedTunnelProgram::installedManifest(system)));
    EXPECT_FALSE(model.state().authorization.vpnConfigurationInstalled);
    ASSERT_TRUE(
        spinUntil([&] { return container->browser().state().vpnStatus.incognitoCard().title == "VPN 未开启"; }));
    EXPECT_EQ(container->browser().state().vpnStatus.incognitoCard().tone, IncognitoVPNCard::Tone::Warning);
    container->shell().select(SidebarDestination::VPN);
    screenshot(QStringLiteral("app-container-connect-nobody-can-authorize"));
}

// Without a tunnel program (no run folder) there is no tunnel to bring down:
// the quit goes ahead and the background work stops.
TEST_F(AppContainerEndToEnd, QuitHookSucceedsWithoutATunnelProgram) {
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    runTask(container->prepareTermination());
    EXPECT_TRUE(container->session().state().terminationPending);
    EXPECT_FALSE(container->services().graph->stack().backgroundTasksRunning());
}

// The tab set on disk after the quit. The manual clock never lets the
// session's debounced save run, so only the quit can have written it.
std::vector<std::optional<QUrl>> tabsOnDisk(const std::filesystem::path& folder) {
    FileBrowserTabRepository repository(folder, 30);
    const auto group = runTask(repository.readNormalTabs());
    std::vector<std::optional<QUrl>> urls;
    if (group) {
        for (const auto& tab : group->tabs()) urls.push_back(tab.url);
    }
    return urls;
}

std::vector<std::optional<QUrl>> tabsShown(const BrowserSession& session) {
    std::vector<std::optional<QUrl>> urls;
    for (const auto& tab : session.normalTabs()) urls.push_back(tab.url);
    return urls;
}

TEST_F(AppContainerEndToEnd, QuitWritesTheTabsShownAndDrainsTheLibrary) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    BrowserSession& browser = container->browser();
    QCoreApplication::processEvents();
    browser.submit(QStringLiteral("https://one.example.test/"), BrowserOpenDisposition::NewTab);
    browser.submit(QStringLiteral("https://two.example.test/page"), BrowserOpenDisposition::NewTab);
    const QUrl bookmark(QStringLiteral("https://kept.example.test/"));
    ASSERT_TRUE(container->browserLibrary().addBookmark(bookmark, "留下", clock.now()));
    const auto shown = tabsShown(browser);
    ASSERT_GE(shown.size(), 2u);
    const auto folder = container->tabRepository().url().parent_path();
    EXPECT_TRUE(tabsOnDisk(folder).empty());

    runTask(container->stopBackgroundWork());

    EXPECT_EQ(tabsOnDisk(folder), shown);
    FileBrowserLibraryStore store(folder);
    const auto library = store.loadLibrary();
    ASSERT_TRUE(library.has_value());
    bool found = false;
    for (const auto& item : library->bookmarks) found = found || item.url == bookmark;
    EXPECT_TRUE(found);
    // The session writes nothing after the quit's write.
    browser.submit(QStringLiteral("https://late.example.test/"), BrowserOpenDisposition::NewTab);
    runTask(container->stopBackgroundWork());
    EXPECT_EQ(tabsOnDisk(folder), shown);
}

// Text submitted from the shell's search field opens in a new browser tab.
TEST_F(AppContainerEndToEnd, ShellSearchTextOpensABrowserTab) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    ShellState& shell = container->shell();
    ASSERT_EQ(shell.browser(), &container->browserBridge());
    shell.select(SidebarDestination::VPN);
    QCoreApplication::processEvents();
    shell.setSearchText(QStringLiteral("https://found.example.test/path"));
    ASSERT_TRUE(shell.submitSearch().has_value());
    EXPECT_EQ(shell.state().selection, SidebarDestination::Browser);
    const auto active = container->browser().activeTab();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->url, QUrl(QStringLiteral("https://found.example.test/path")));
}

// The shell's page follows the active tab while the browser is shown.
TEST_F(AppContainerEndToEnd, ShellPageFollowsTheDownloadsTab) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    ShellState& shell = container->shell();
    BrowserSession& browser = container->browser();
    shell.select(SidebarDestination::Browser);
    browser.openInternalPage(BrowserInternalPage::Downloads);
    ASSERT_TRUE(spinUntil([&] { return shell.currentFrame() == DesignFrame::M18; }));
    browser.submit(QStringLiteral("https://web.example.test/"), BrowserOpenDisposition::NewTab);
    ASSERT_TRUE(spinUntil([&] { return shell.currentFrame() == DesignFrame::M06; }));
    // Elsewhere in the shell the browser leaves the page alone.
    shell.select(SidebarDestination::VPN);
    browser.openInternalPage(BrowserInternalPage::Downloads);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.state().selection, SidebarDestination::VPN);
}

TEST_F(AppContainerEndToEnd, BrowserCommandsReachTheBrowser) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    BrowserShellBridge& bridge = container->browserBridge();
    ASSERT_EQ(bridge.library().state().section, BrowserLibrarySection::Bookmarks);
    EXPECT_TRUE(bridge.perform(ShellCommand::ShowAllHistory));
    EXPECT_EQ(bridge.library().state().section, BrowserLibrarySection::History);
    EXPECT_FALSE(bridge.perform(ShellCommand::Find));
    EXPECT_FALSE(bridge.performOutsideMainWindow(ShellCommand::CloseWindow));
    container->browser().submit(QStringLiteral("https://web.example.test/"), BrowserOpenDisposition::CurrentTab);
    const auto before = container->browser().normalTabs().size();
    EXPECT_TRUE(bridge.perform(ShellCommand::NewTab));
    EXPECT_EQ(container->browser().normalTabs().size(), before + 1);
    // The session's window actions reach the shell.
    container->browser().actions().showLibrary(BrowserLibrarySection::Bookmarks);
    EXPECT_EQ(container->shell().state().selection, SidebarDestination::Collections);
    container->browser().actions().openSettings();
    EXPECT_EQ(container->shell().currentFrame(), DesignFrame::M10);
}

// The browser and collections pages sit padded in the shell's content area.
TEST_F(AppContainerEndToEnd, BrowserPagesArePadded) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    const ShellPageBuilder pages = container->pageBuilder();
    struct Case {
        SidebarDestination destination;
        QMargins margins;
        bool browserPage;
    };
    for (const Case& c : {Case{SidebarDestination::Browser, QMargins(8, 0, 8, 8), true},
                          Case{SidebarDestination::Collections, QMargins(12, 4, 12, 12), false}}) {
        std::unique_ptr<QWidget> page(pages(c.destination, std::nullopt));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->layout(), nullptr);
        EXPECT_EQ(page->layout()->contentsMargins(), c.margins);
        auto* browser = page->findChild<BrowserPageView*>();
        EXPECT_EQ(browser != nullptr, c.browserPage);
        if (browser) EXPECT_EQ(browser->chrome(), BrowserPageView::Chrome::Card);
        EXPECT_EQ(page->findChild<BrowserLibraryPageView*>() != nullptr, !c.browserPage);
    }
    EXPECT_EQ(container->browserBridge().pageBuilder()(SidebarDestination::VPN, std::nullopt), nullptr);
    container->shell().select(SidebarDestination::Browser);
    screenshot(QStringLiteral("app-container-browser"));
    container->shell().select(SidebarDestination::Collections);
    screenshot(QStringLiteral("app-container-collections"));
}

// The collections page's sheets show over it, in the shell as the program
// builds it: the browser page, where the window's sheets also show, is not on
// screen then.
TEST_F(AppContainerEndToEnd, ClearingDataFromTheCollectionsPageShowsTheSheetOverIt) {
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    container->shell().select(SidebarDestination::Collections);
    MainShellView view(container->shell(), container->appVersion(), container->pageBuilder());
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qiv::test::patienceMs));
    BrowserLibraryPageView* library = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        library = view.findChild<BrowserLibraryPageView*>();
        return library && library->isVisible();
    }));
    QTest::mouseClick(library->clearDataButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* host = library->modalHost();
            return host && host->sheetContainer() && host->sheetContainer()->isVisible();
        },
        qiv::test::patienceMs));
    auto* sheet = library->modalHost()->sheetContainer();
    EXPECT_NE(sheet->findChild<ClearDataSheet*>(), nullptr);
    // Over the whole page, on screen.
    EXPECT_EQ(sheet->mapTo(library, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(sheet->size(), library->size());
    EXPECT_FALSE(showAndGrab(view, QStringLiteral("app-container-collections-clear-data")).isNull());
    // Dismissed there, it leaves the page usable again.
    container->browser().sheets().dismissModal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !library->modalHost()->isVisible(); }, qiv::test::patienceMs));
}

// Both ways in open the incognito window over a session of its own scope;
// an address given is loaded there, not in the main browser.
TEST_F(AppContainerEndToEnd, IncognitoWindowOpensFromTheCommandAndTheAction) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    BrowserShellBridge& bridge = container->browserBridge();
    IncognitoWindowController& incognito = bridge.incognito();
    ASSERT_EQ(incognito.window(), nullptr);

    EXPECT_TRUE(bridge.perform(ShellCommand::NewIncognitoWindow));
    ASSERT_NE(incognito.window(), nullptr);
    EXPECT_TRUE(incognito.window()->isVisible());
    ASSERT_NE(incognito.session(), nullptr);
    EXPECT_EQ(incognito.session()->scope(), BrowserScope::Incognito);
    EXPECT_NE(incognito.session(), &container->browser());
    // The incognito session opens the window again through its own actions.
    EXPECT_TRUE(static_cast<bool>(incognito.session()->actions().openIncognito));
    EXPECT_FALSE(showAndGrab(*incognito.window(), QStringLiteral("app-container-incognito")).isNull());

    const QUrl address(QStringLiteral("https://private.example.test/"));
    const auto mainTabs = container->browser().normalTabs().size();
    container->browser().actions().openIncognito(address);
    const auto active = incognito.session()->activeTab();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->url, address);
    EXPECT_EQ(container->browser().normalTabs().size(), mainTabs);
    // Whichever window is key, the shell's command opens it.
    EXPECT_TRUE(bridge.performOutsideMainWindow(ShellCommand::NewIncognitoWindow));
    incognito.close();
}

// A PDF that cannot be written is reported in the window that asked for it:
// the incognito window's failure never shows in the main browser, nor the
// reverse.
TEST_F(AppContainerEndToEnd, AFailedPDFSaveIsReportedInTheWindowThatAskedForIt) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    IncognitoWindowController& incognito = container->browserBridge().incognito();
    incognito.open();
    ASSERT_NE(incognito.window(), nullptr);
    BrowserSession& normal = container->browser();
    BrowserSession& secret = *incognito.session();
    // A window to own the dialog, so that it opens without blocking.
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, qiv::test::patienceMs));

    const TemporaryFolder folder;
    // Beneath a file, so no folder can be made for it.
    const QString blocked = QString::fromStdString((folder.path() / "file").string());
    QFile plain(blocked);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    struct Case {
        const char* name;
        BrowserSession* asking;
        BrowserSession* other;
    };
    for (const Case& c : {Case{"incognito", &secret, &normal}, Case{"main", &normal, &secret}}) {
        normal.notices().dismiss(normal.state().notice ? normal.state().notice->id : 0);
        secret.notices().dismiss(secret.state().notice ? secret.state().notice->id : 0);
        ASSERT_TRUE(static_cast<bool>(c.asking->actions().savePDF)) << c.name;
        c.asking->actions().savePDF(QStringLiteral("page.pdf"), QByteArray("%PDF-1.7"));
        QFileDialog* dialog = owner.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr) << c.name;
        Q_EMIT dialog->fileSelected(blocked + QStringLiteral("/page.pdf"));
        delete dialog;
        const auto notice = c.asking->state().notice;
        ASSERT_TRUE(notice.has_value()) << c.name;
        EXPECT_EQ(notice->text, QStringLiteral("无法存储为 PDF，请稍后重试")) << c.name;
        EXPECT_FALSE(c.other->state().notice.has_value()) << c.name;
    }
    incognito.close();
}

// Preferences changed in the incognito window reach the normal session (and
// its store) once; configuration goes only the other way.
TEST_F(AppContainerEndToEnd, IncognitoPreferencesReachTheNormalSessionOnce) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    BrowserSession& normal = container->browser();
    BrowserPreferences start = normal.state().preferences;
    start.searchInNewTab = true;
    normal.setPreferences(start);
    container->browserBridge().perform(ShellCommand::NewIncognitoWindow);
    BrowserSession* incognito = container->browserBridge().incognito().session();
    ASSERT_NE(incognito, nullptr);
    EXPECT_EQ(incognito->state().preferences, start);

    QSignalSpy normalChanges(&normal, &BrowserSession::preferencesChanged);
    QSignalSpy incognitoChanges(incognito, &BrowserSession::preferencesChanged);
    BrowserPreferences next = start;
    next.showsSuggestions = !start.showsSuggestions;
    incognito->setPreferences(next);
    QCoreApplication::processEvents();
    EXPECT_EQ(normal.state().preferences, next);
    EXPECT_EQ(normalChanges.count(), 1);
    EXPECT_EQ(incognitoChanges.count(), 1);

    BrowserConfiguration configuration = normal.state().configuration;
    configuration.homeURL = QUrl(QStringLiteral("https://home.example.test/"));
    normal.updateConfiguration(configuration);
    EXPECT_EQ(incognito->state().configuration.homeURL, configuration.homeURL);
    container->browserBridge().incognito().close();
}

// Closing the incognito window tells the main browser that its tabs are gone,
// and the next window starts over a new session.
TEST_F(AppContainerEndToEnd, ClosingTheIncognitoWindowShowsTheNoticeInTheMainBrowser) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    IncognitoWindowController& incognito = container->browserBridge().incognito();
    incognito.open();
    ASSERT_NE(incognito.window(), nullptr);
    QPointer<BrowserSession> first(incognito.session());
    EXPECT_FALSE(container->browser().state().notice.has_value());

    incognito.close();
    EXPECT_EQ(incognito.window(), nullptr);
    EXPECT_EQ(incognito.session(), nullptr);
    const auto notice = container->browser().state().notice;
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->text, QStringLiteral("已关闭所有无痕标签页"));
    EXPECT_FALSE(notice->action.has_value());
    container->shell().select(SidebarDestination::Browser);
    screenshot(QStringLiteral("app-container-incognito-closed"));

    // The next window starts over a new session.
    for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    incognito.open();
    ASSERT_NE(incognito.session(), nullptr);
    EXPECT_NE(incognito.session(), first.data());
    incognito.close();
}

// The incognito window wears the application's frame: a frameless top-level
// window of its own sizes and title in the incognito palette, our three
// buttons in its top-left corner over the tab strip's inset, and its close
// button ends the session once.
TEST_F(AppContainerEndToEnd, IncognitoWindowWearsTheApplicationsFrame) {
    struct Ends {
        int stores = 0;
        int helpers = 0;
    };
    auto ends = std::make_shared<Ends>();
    const auto engine = [ends, scripted = test::scriptedBrowserEngine()](BrowserDownloadCenter& downloads,
                                                                         SystemDownloadFileSystem& files) {
        AppContainer::BrowserEngine made = scripted(downloads, files);
        made.incognitoPages = [make = made.incognitoPages, ends] {
            AppContainer::IncognitoPages pages = make();
            pages.releaseDataStore = [ends]() -> QCoro::Task<void> {
                ++ends->stores;
                co_return;
            };
            return pages;
        };
        made.releaseIncognitoHelpers = [ends] { ++ends->helpers; };
        return made;
    };
    AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
    services.tunnelRunFolder = folder.path() / "run";
    services.programControl = &programControl;
    services.installPrefix = folder.path() / "prefix";
    container = std::make_unique<AppContainer>(
        settings, bundle(), AppContainer::Options{.services = services, .notifications = {}, .browserEngine = engine});
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    IncognitoWindowController& incognito = container->browserBridge().incognito();
    incognito.open();
    IncognitoWindow* window = incognito.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, qiv::test::patienceMs));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, qiv::test::patienceMs));
    QCoreApplication::processEvents();

    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("无痕窗口"));
    EXPECT_EQ(window->size(), QSize(1100, 760));
    EXPECT_EQ(window->minimumSize(), QSize(720, 480));
    EXPECT_EQ(window->pageView()->palette(), BrowserPalette::incognito());
    std::map<WindowControlButton::Role, WindowControlButton*> buttons;
    for (WindowControlButton* button : window->findChildren<WindowControlButton*>()) buttons[button->role()] = button;
    ASSERT_EQ(buttons.size(), 3u);
    const std::map<WindowControlButton::Role, QPointF> centres{{WindowControlButton::Role::Close, {25, 21}},
                                                               {WindowControlButton::Role::Minimise, {45, 21}},
                                                               {WindowControlButton::Role::Maximise, {65, 21}}};
    for (const auto& [role, centre] : centres) {
        const WindowControlButton* button = buttons.at(role);
        EXPECT_EQ(button->exactOrigin() + QPointF(button->width() / 2.0, button->height() / 2.0), centre);
        EXPECT_TRUE(button->isVisible());
        // Over the tab strip's inset, left of its first tab.
        EXPECT_LT(button->geometry().right(), BrowserMetrics::incognitoWindowTabLeading);
        EXPECT_EQ(window->childAt(button->geometry().center()), button);
    }
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("app-container-incognito-frame")).isNull());

    QTest::mouseClick(buttons.at(WindowControlButton::Role::Maximise), Qt::LeftButton);
    EXPECT_TRUE(window->isMaximized());
    QTest::mouseClick(buttons.at(WindowControlButton::Role::Maximise), Qt::LeftButton);
    EXPECT_FALSE(window->isMaximized());
    QTest::mouseClick(buttons.at(WindowControlButton::Role::Close), Qt::LeftButton);
    EXPECT_EQ(incognito.window(), nullptr);
    EXPECT_EQ(incognito.session(), nullptr);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(ends->stores, 1);
    EXPECT_EQ(ends->helpers, 1);
    ASSERT_TRUE(container->browser().state().notice.has_value());
    EXPECT_EQ(container->browser().state().notice->text, QStringLiteral("已关闭所有无痕标签页"));
}

// The shell's commands reach the incognito session only while its window is key.
TEST_F(AppContainerEndToEnd, CloseWindowClosesTheIncognitoWindowOnlyWhenItIsKey) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    BrowserShellBridge& bridge = container->browserBridge();
    IncognitoWindowController& incognito = bridge.incognito();
    // A web page, so that a new tab is really one more.
    incognito.open(QUrl(QStringLiteral("https://private.example.test/")));
    IncognitoWindow* window = incognito.window();
    ASSERT_NE(window, nullptr);

    // The main window key: the command is the shell's.
    MainShellView main(container->shell(), container->appVersion(), container->pageBuilder());
    main.resize(1280, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, qiv::test::patienceMs));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, qiv::test::patienceMs));
    const auto mainTabs = container->browser().normalTabs().size();
    for (const ShellCommand command : {ShellCommand::CloseWindow, ShellCommand::NewTab}) {
        EXPECT_FALSE(bridge.performOutsideMainWindow(command));
    }
    EXPECT_EQ(incognito.window(), window);
    EXPECT_EQ(container->browser().normalTabs().size(), mainTabs);

    // The incognito window key: its own commands, history is still the shell's.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, qiv::test::patienceMs));
    const auto incognitoTabs = incognito.session()->group().tabs().size();
    EXPECT_TRUE(bridge.performOutsideMainWindow(ShellCommand::NewTab));
    EXPECT_EQ(incognito.session()->group().tabs().size(), incognitoTabs + 1);
    EXPECT_FALSE(bridge.performOutsideMainWindow(ShellCommand::ShowAllHistory));
    EXPECT_TRUE(bridge.performOutsideMainWindow(ShellCommand::CloseWindow));
    EXPECT_EQ(incognito.window(), nullptr);
    EXPECT_EQ(incognito.session(), nullptr);
    EXPECT_EQ(container->browser().normalTabs().size(), mainTabs);
}

// Memory pressure of either level gives up every live page but the active
// tab's; once the session is gone an event does nothing at all.
TEST_F(AppContainerEndToEnd, MemoryPressureGivesUpEveryLivePageButTheActiveOne) {
    build();
    // Started with the browser, before the event loop ran.
    EXPECT_EQ(pressure->starts, 1);
    ASSERT_TRUE(static_cast<bool>(pressure->handler));
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    BrowserSession& browser = container->browser();
    browser.setVisible(true);
    for (const auto level : {MemoryPressureSource::Level::Warning, MemoryPressureSource::Level::Critical}) {
        SCOPED_TRACE(static_cast<int>(level));
        browser.submit(QStringLiteral("https://one.example.test/"), BrowserOpenDisposition::NewTab);
        browser.submit(QStringLiteral("https://two.example.test/"), BrowserOpenDisposition::NewTab);
        const auto active = browser.activeTabID();
        ASSERT_TRUE(active.has_value());
        ASSERT_GE(pages->live.size(), 2u);
        ASSERT_GE(browser.liveTabIDs().size(), 2u);
        // Loaded pages: one still on its way to its first document is spared.
        for (const auto& [id, page] : pages->live)
            page->events()->pageDidCommit(id, QUrl(QStringLiteral("https://one.example.test/")));

        pressure->handler(level);
        EXPECT_EQ(browser.liveTabIDs(), std::vector<std::string>{*active});
        ASSERT_EQ(pages->live.size(), 1u);
        EXPECT_EQ(pages->live.begin()->first, *active);
    }

    runTask(container->stopBackgroundWork());
    container.reset();
    const auto made = pages->made.size();
    pressure->handler(MemoryPressureSource::Level::Critical);
    EXPECT_EQ(pages->made.size(), made);
}

// The application's keys act on whichever browser window is active: typed
// into the incognito window they change the incognito session only, typed
// into the main window the main browser only.
TEST_F(AppContainerEndToEnd, KeysTypedIntoTheIncognitoWindowActOnItsSession) {
    build();
    // Signed in first: the account start's requests end before the container goes.
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    // The main window and its commands, as the program builds them.
    MainShellView main(container->shell(), container->appVersion(), container->pageBuilder());
    main.resize(1280, 800);
    int mainWindowShown = 0;
    ShellCommands commands(container->shell(), main,
                           ShellCommands::Application{.hide = [] {},
                                                      .quit = [] {},
                                                      .showMainWindow = [&] { ++mainWindowShown; },
                                                      .keyWindow = [] { return QApplication::activeWindow(); }});
    container->setIncognitoWindowCommands([&commands](QWidget& window) { commands.addTo(window); });
    IncognitoWindowController& incognito = container->browserBridge().incognito();
    // A web page, so that a new tab is really one more.
    incognito.open(QUrl(QStringLiteral("https://private.example.test/")));
    IncognitoWindow* window = incognito.window();
    ASSERT_NE(window, nullptr);
    BrowserSession& normal = container->browser();
    BrowserSession& secret = *incognito.session();
    // The main browser shown on a web page too.
    container->shell().select(SidebarDestination::Browser);
    normal.submit(QStringLiteral("https://web.example.test/"), BrowserOpenDisposition::CurrentTab);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, qiv::test::patienceMs));

    auto activate = [](QWidget& target) {
        target.activateWindow();
        return QTest::qWaitForWindowActive(&target, qiv::test::patienceMs);
    };
    auto addressFocused = [](QWidget& target) {
        QWidget* focused = QApplication::focusWidget();
        return focused && focused->window() == &target && qobject_cast<QLineEdit*>(focused) != nullptr;
    };

    ASSERT_TRUE(activate(*window));
    const auto mainTabs = normal.normalTabs().size();
    const auto secretTabs = secret.normalTabs().size();
    QTest::keyClick(window, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(secret.normalTabs().size(), secretTabs + 1);
    EXPECT_EQ(normal.normalTabs().size(), mainTabs);
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(secret.normalTabs().size(), secretTabs);
    EXPECT_EQ(incognito.window(), window);
    EXPECT_EQ(normal.normalTabs().size(), mainTabs);
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return addressFocused(*window); }));
    EXPECT_TRUE(window->pageView()->toolbar()->omnibox()->isAncestorOf(QApplication::focusWidget()));

    ASSERT_TRUE(activate(main));
    QTest::keyClick(&main, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(normal.normalTabs().size(), mainTabs + 1);
    EXPECT_EQ(secret.normalTabs().size(), secretTabs);
    QTest::keyClick(&main, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return addressFocused(main); }));
    QTest::keyClick(&main, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(normal.normalTabs().size(), mainTabs);
    EXPECT_EQ(secret.normalTabs().size(), secretTabs);
    EXPECT_EQ(incognito.window(), window);

    // A command not for the incognito window goes to the shell, which brings the main window forward.
    ASSERT_TRUE(activate(*window));
    mainWindowShown = 0;
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(container->shell().state().selection, SidebarDestination::VPN);
    EXPECT_EQ(mainWindowShown, 1);
    EXPECT_EQ(secret.normalTabs().size(), secretTabs);

    // The incognito window's own close key ends its session and leaves the main browser.
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(incognito.window(), nullptr);
    EXPECT_EQ(incognito.session(), nullptr);
    EXPECT_EQ(normal.normalTabs().size(), mainTabs);
}

// Ctrl+[ typed into the main window takes a tab that shows an error over the
// page it had committed back to that page, and the security chip follows
// the committed page, not the address that failed.
TEST_F(AppContainerEndToEnd, TheBackKeyLeavesTheErrorPageForTheCommittedPage) {
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    MainShellView main(container->shell(), container->appVersion(), container->pageBuilder());
    main.resize(1280, 800);
    ShellCommands commands(container->shell(), main,
                           ShellCommands::Application{.hide = [] {},
                                                      .quit = [] {},
                                                      .showMainWindow = [] {},
                                                      .keyWindow = [] { return QApplication::activeWindow(); }});
    BrowserSession& browser = container->browser();
    container->shell().select(SidebarDestination::Browser);
    const QUrl committed(QStringLiteral("https://web.example.test/"));
    const QUrl typed(QStringLiteral("http://typed.example.test/"));
    browser.submit(committed.toString(), BrowserOpenDisposition::CurrentTab);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, qiv::test::patienceMs));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, qiv::test::patienceMs));
    const std::string id = browser.activeTabID().value_or("");
    ASSERT_TRUE(spinUntil([&] { return pages->live.count(id) > 0; }));
    auto* page = pages->live.at(id);
    page->events()->pageDidCommit(id, committed);
    page->events()->pageDidUpdate(id, {.title = "网页", .progress = 1});
    ASSERT_EQ(browser.securityState(), BrowserSecurityState::Secure);

    browser.submit(typed.toString(), BrowserOpenDisposition::CurrentTab);
    page->events()->pageUserNavigationDidEnd(id, BrowserUserNavigationEnd::failed(typed));
    page->events()->pageDidFail(id, BrowserPageError::loadFailed("找不到该网站的服务器", typed));
    ASSERT_TRUE(browser.activeRuntime().error);
    EXPECT_EQ(browser.activeTab()->url, typed);
    EXPECT_EQ(browser.securityState(), BrowserSecurityState::None);
    EXPECT_FALSE(showAndGrab(main, QStringLiteral("app-error-over-committed-page")).isNull());

    const auto calls = pages->callsOf(id).size();
    QTest::keyClick(&main, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_FALSE(browser.activeRuntime().error);
    EXPECT_EQ(browser.activeTab()->url, committed);
    EXPECT_EQ(browser.securityState(), BrowserSecurityState::Secure);
    // The page still holds the committed document; it is not asked to move.
    EXPECT_EQ(pages->callsOf(id).size(), calls);
    EXPECT_FALSE(showAndGrab(main, QStringLiteral("app-back-from-error-page")).isNull());
}

// A secret store that cannot be read ends the start in the failure the gate
// shows; nothing else is tried in its place.
TEST_F(AppContainerEndToEnd, UnreadableSecretStoreShowsTheStartFailure) {
    auto store = std::make_shared<ScriptedSecureStore>();
    store->failOn(ScriptedSecureStore::Op::Get, std::nullopt,
                  std::make_exception_ptr(SecureStoreError::unexpectedStatus(-1)));
    build(store);
    ASSERT_TRUE(
        spinUntil([&] { return std::holds_alternative<AccountSession::Failed>(container->session().state().phase); }));
    EXPECT_FALSE(container->session().isSignedIn());
    EXPECT_EQ(container->shell().state().account, ShellAccountSummary::placeholder());
    std::unique_ptr<QWidget> page(container->pageBuilder()(SidebarDestination::VPN, std::nullopt));
    EXPECT_TRUE(isGate(page.get()));
    // No sign-in reached the backend.
    for (const auto& request : backend->requests()) EXPECT_NE(request.path, "/app/v1/auth/device");
    container->shell().select(SidebarDestination::VPN);
    screenshot(QStringLiteral("app-container-start-failed"), [](QWidget& view) {
        auto* gate = view.findChild<SessionGateView*>();
        ASSERT_NE(gate, nullptr);
        EXPECT_TRUE(gate->retryButton()->isVisible());
    });
}

}  // namespace
}  // namespace qiv::test
