#include "QivBrowser/App/AppContainer.h"

#include "AccountFeature/AccountCenter.h"
#include "AccountFeature/AccountSession.h"
#include "AccountFeature/SessionConnectionGate.h"
#include "AccountFeature/Views/Pages/AccountPageView.h"
#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Preferences/KeyValueBrowserPreferencesStore.h"
#include "BrowserFeature/Search/BrowserSearchModel.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "BrowserFeature/Stores/BrowserStoreNotice.h"
#include "BrowserFeature/Stores/FileBrowserDownloadStore.h"
#include "BrowserFeature/Stores/FileBrowserLibraryStore.h"
#include "BrowserFeature/Stores/FileBrowserTabRepository.h"
#include "BrowserFeature/System/BrowserExternalApp.h"
#include "BrowserFeature/System/SystemDownloadFileSystem.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"
#include "CoreKit/Async/RunInBackground.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Desktop/KernelMemoryPressureSource.h"
#include "CoreKit/Log.h"
#include "QivBrowser/App/AccountShellBridge.h"
#include "QivBrowser/App/BrowserShellBridge.h"
#include "QivBrowser/App/NetworkUpdateFeedTransport.h"
#include "QivBrowser/App/NotificationOpenAction.h"
#include "QivBrowser/App/Promotions/PromotionPresentation.h"
#include "QivBrowser/App/Promotions/PromotionProbes.h"
#include "QivBrowser/App/Promotions/PromotionSchedule.h"
#include "QivBrowser/App/SettingsShellBridge.h"
#include "QivBrowser/App/ShellPages.h"
#include "QivBrowser/App/UpdateController.h"
#include "QivBrowser/App/VPNConnectionRouter.h"
#include "QivBrowser/App/VPNShellBridge.h"
#include "QivBrowser/Lifecycle/WindowFrame.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Store/KeyValueSettingsStore.h"
#include "SettingsFeature/System/LoginItemController.h"
#include "SettingsFeature/System/NotificationStatusReader.h"
#include "SettingsFeature/System/XcbHotkeyRegistrar.h"
#include "ShellFeature/Pages/SettingsSidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNSystem/Store/SettingsVPNLocalStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>

#include <stdexcept>
#include <utility>

namespace qiv {

namespace {

constexpr double defaultWindowWidth = 1280;
constexpr int browserTabLimit = 30;

QString versionText(const AppBundle& bundle) {
    const auto value = bundle.infoValue(AppBundle::shortVersionKey);
    if (!value || value->typeId() != QMetaType::QString || value->toString().isEmpty()) return QStringLiteral("0");
    return value->toString();
}

// Holds the incognito pages' factory until the release and the session are both gone.
QCoro::Task<void> releaseIncognitoPages(std::shared_ptr<BrowserWebPageFactory> pages,
                                        std::function<QCoro::Task<void>()> release) {
    if (release) co_await release();
    (void)pages;
}

}  // namespace

AppContainer::AppContainer(KeyValueStore& settings, const AppBundle& bundle, Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    startupDeadline_ = options_.services.clock->now() + std::chrono::seconds(2);
    // A bundle without a usable backend address stops the start before the
    // browser's engine is brought up for nothing.
    AppServicesFactory::environment(bundle);
    sidebarStore_ = std::make_unique<SettingsSidebarPreferenceStore>(settings);
    shell_ = std::make_unique<ShellState>(*sidebarStore_, ShellAccountSummary::placeholder(),
                                          SidebarDestination::Browser, defaultWindowWidth);
    buildBrowser(settings, bundle);
    appVersion_ = versionText(bundle);

    openAction_ = new NotificationOpenAction(this);
    poster_ = new UserNotificationPoster([] {}, *options_.services.sleeper, options_.notifications, this);
    QPointer<NotificationOpenAction> action(openAction_);
    poster_->setOnOpenNotification([action](const std::string& identifier) {
        if (action) action->run(QString::fromStdString(identifier));
    });

    localStore_ = std::make_unique<SettingsVPNLocalStore>(settings);
    services_.emplace(AppServicesFactory::live(bundle, settings, *localStore_, poster_, options_.services));

    // The model comes before the bridges it asks; its hooks find them when called.
    VPNModelHooks hooks{.clock = options_.services.clock, .sleeper = options_.services.sleeper};
    hooks = VPNShellBridge::withShellHooks(std::move(hooks), [this] { return vpn_; });
    hooks = AccountShellBridge::withAccountHooks(std::move(hooks), [this] { return account_; });
    model_ = new VPNHomeModel(services_->vpn, std::move(hooks), this);
    vpn_ = new VPNShellBridge(*model_, *poster_, shell_.get(), *options_.services.sleeper, this);
    openAction_->setTarget(vpn_);
    vpn_->wire();
    browserBridge_->attach(shell_.get(), model_, poster_);

    session_ = new AccountSession(services_->account, this);
    accountCenter_ = new AccountCenter(*session_, this);
    gate_ = new SessionConnectionGate(*session_, &vpn_->router(), this);
    account_ =
        new AccountShellBridge(*session_, *gate_, shell_.get(), *vpn_, appVersion_, services_->consentSync, this);
    account_->wire(poster_);
    account_->openURL = [this](const QUrl& url) { return openExternally(url); };
    accountCenter_->hooks().isVPNConnected = [model = QPointer<VPNHomeModel>(model_)] {
        return model && model->state().phase.is(VPNConnectionPhase::Kind::Connected);
    };
    accountCenter_->hooks().openLogin = account_->loginOpener();
    account_->setAccountCenter(accountCenter_);
    account_->setAccountPageMaker([this](std::optional<DesignFrame> frame) -> QWidget* {
        // Cleared first, so no other format of an earlier copy stays beside the text.
        auto copy = [](const QString& text) {
            QGuiApplication::clipboard()->clear();
            QGuiApplication::clipboard()->setText(text);
        };
        return new AccountPageView(*accountCenter_, *shell_, frame, appVersion_, copy, *options_.services.sleeper);
    });
    buildSettings(settings, bundle);
    buildSearchAndTranslation();

    loadBrowserStores();
    if (!options_.browserAfterFirstFrame) startBrowser();

    menuBarStatus_ = vpn_->menuBarStatus();
    connect(vpn_, &VPNShellBridge::menuBarStatusChanged, this, [this](MenuBarStatus status) {
        if (status == menuBarStatus_) return;
        menuBarStatus_ = status;
        Q_EMIT menuBarStatusChanged(status);
    });

    // Launch: the background work, then the account session.
    account_->start(services_->startBackgroundTasks);
    startUpdates(bundle);
    startPromotions(settings);
    startBrowserConfiguration();
}

void AppContainer::startPromotions(KeyValueStore& settings) {
    const PromotionProbes* probes = options_.promotionProbes;
    if (!probes) {
        systemPromotionProbes_ = std::make_unique<SystemPromotionProbes>();
        probes = systemPromotionProbes_.get();
    }
    promotions_ = new PromotionPresentation(PromotionPresentation::Collaborators{.shell = *shell_,
                                                                                 .account = *session_,
                                                                                 .browser = *browserBridge_,
                                                                                 .vpn = model_,
                                                                                 .clock = *options_.services.clock,
                                                                                 .sleeper = *options_.services.sleeper,
                                                                                 .probes = *probes},
                                            this);
    promotions_->registerSource();
    connect(this, &AppContainer::externalNavigation, promotions_, &PromotionPresentation::noteExternalNavigation);
    promotions_->followAccount();
    const Clock& accountClock = services_->account.clock ? *services_->account.clock : *options_.services.clock;
    promotions_->setNow([clock = &accountClock] { return clock->now(); });
    promotionSchedule_ =
        new PromotionSchedule(PromotionSchedule::Collaborators{.presentation = *promotions_,
                                                               .account = *session_,
                                                               .browser = *browserSession_,
                                                               .settings = settings,
                                                               .clock = *options_.services.clock,
                                                               .scheduleClock = accountClock,
                                                               .sleeper = *options_.services.sleeper,
                                                               .probes = *probes,
                                                               .cacheDirectory = browserFolder_ / "promotions",
                                                               .startupDeadline = startupDeadline_},
                              this);
    promotionSchedule_->start({.promotions = services_->promotions,
                               .promotionAsset = services_->promotionAsset,
                               .promotionEvent = services_->promotionEvent});
}

bool AppContainer::openExternally(const QUrl& url) {
    Q_EMIT externalNavigation();
    return QDesktopServices::openUrl(url);
}

void AppContainer::buildSettings(KeyValueStore& settings, const AppBundle& bundle) {
    hotkeyRegistrar_ = std::make_unique<XcbHotkeyRegistrar>();
    settingsStore_ = std::make_unique<KeyValueSettingsStore>(settings);
    loginItems_ = std::make_unique<LoginItemController>(QCoreApplication::applicationFilePath());
    notificationStatus_ =
        std::make_unique<NotificationStatusReader>(QDBusConnection::sessionBus(), *options_.services.sleeper);
    const auto infoText = [&bundle](const char* key) {
        const auto value = bundle.infoValue(key);
        if (!value || value->typeId() != QMetaType::QString || value->toString().isEmpty()) return QStringLiteral("0");
        return value->toString();
    };
    // The distribution's release ("12", "24.04"): what a user knows the system by.
    const SettingsAppInfo app{infoText(AppBundle::shortVersionKey), infoText(AppBundle::buildVersionKey),
                              QSysInfo::productVersion()};
    QPointer<AccountSession> session(session_);
    SettingsServices::AccountID accountID = [session]() -> QCoro::Task<std::optional<std::string>> {
        std::optional<std::string> id;
        if (session) {
            if (const auto profile = session->profile()) id = profile->uid;
        }
        co_return id;
    };
    const Clock* clock = options_.services.clock;
    settingsFeature_ =
        new SettingsFeature(SettingsServices::make(
                                services_->settings, [clock] { return clock->now(); }, std::move(accountID)),
                            SettingsSystemPorts{.store = settingsStore_.get(),
                                                .loginItems = loginItems_.get(),
                                                .hotkeys = hotkeyRegistrar_.get(),
                                                .notifications = notificationStatus_.get(),
                                                .sleeper = options_.services.sleeper},
                            app, this);
    settings_ = new SettingsShellBridge(*settingsFeature_, shell_.get(), *account_, vpn_, *options_.services.sleeper,
                                        {.uptime = options_.launchUptime,
                                         .now = [clock] { return clock->now(); },
                                         .openExternally = [this](const QUrl& url) { return openExternally(url); }},
                                        this);
    settings_->setRegistrar(hotkeyRegistrar_.get());
    settings_->wire();
    // The tray panel names the show-window hotkey only while it is really grabbed.
    const auto followRegistered = [this](const HotkeyBindings& registered) {
        std::optional<ShellShortcut> shortcut;
        if (const auto found = registered.find(GlobalHotkeyAction::ToggleMainWindow); found != registered.end()) {
            shortcut = found->second.shellShortcut();
        }
        if (shortcut == registeredShowMainWindowShortcut_) return;
        registeredShowMainWindowShortcut_ = shortcut;
        Q_EMIT registeredShowMainWindowShortcutChanged();
    };
    connect(&settingsFeature_->shortcuts(), &ShortcutSettingsModel::registeredChanged, this, followRegistered);
    followRegistered(settingsFeature_->shortcuts().registered());
    // A withdrawn consent takes back what the browser holds of it, in both windows.
    connect(&settingsFeature_->consents(), &DataSharingConsentCenter::revocations, this,
            [this](DataSharingConsent consent) {
                std::vector<BrowserSession*> sessions{browserSession_.get()};
                if (BrowserSession* incognito = browserBridge_->incognito().session()) sessions.push_back(incognito);
                for (BrowserSession* each : sessions) {
                    if (consent == DataSharingConsent::AI) each->clearSearch();
                    if (consent == DataSharingConsent::Translation) {
                        if (BrowserTranslationModel* translation = each->state().translation) translation->clear();
                    }
                }
            });
}

void AppContainer::buildSearchAndTranslation() {
    QPointer<AccountSession> session(session_);
    const auto accountID = [session]() -> std::optional<QString> {
        if (!session) return std::nullopt;
        const std::optional<UserProfile> profile = session->profile();
        if (!profile) return std::nullopt;
        return QString::fromStdString(profile->uid);
    };
    if (BrowserSearchRepository* repository = services_->browserSearch) {
        BrowserSession::SearchFactory search = [repository, accountID, sleeper = options_.services.sleeper] {
            return std::make_unique<BrowserSearchModel>(*repository, accountID, *sleeper);
        };
        browserBridge_->setSearchFactory(search);
        browserSession_->setSearchFactory(std::move(search));
    }
    browserBridge_->setTranslationFactory([this] { return makeTranslation(); });
    translation_ = makeTranslation();
    browserSession_->setTranslation(translation_.get());
}

std::unique_ptr<BrowserTranslationModel> AppContainer::makeTranslation() {
    const SettingsDataSources& sources = services_->settings;
    QPointer<AccountSession> session(session_);
    return std::make_unique<BrowserTranslationModel>(
        *sources.assist, *sources.consents,
        // The configuration the loop keeps current.
        [this] { return browserConfig_; },
        [session]() -> std::optional<QString> {
            if (!session) return std::nullopt;
            const std::optional<UserProfile> profile = session->profile();
            return profile ? std::optional(QString::fromStdString(profile->uid)) : std::nullopt;
        },
        [report = sources.reportConsentForAccount](DataSharingConsent consent, bool granted,
                                                   QString accountId) -> QCoro::Task<void> {
            if (report) co_await report(consent, granted, accountId.toStdString());
        });
}

void AppContainer::startUpdates(const AppBundle& bundle) {
    updateTransport_ = std::make_unique<NetworkUpdateFeedTransport>(*options_.services.sleeper);
    std::optional<std::int64_t> build;
    if (const auto value = bundle.infoValue(AppBundle::buildVersionKey);
        value && value->typeId() == QMetaType::QString) {
        build = AboutModel::parseBuild(value->toString());
    }
    QPointer<AccountSession> session(session_);
    updater_ = new UpdateController(
        UpdateController::Collaborators{
            .keys = UpdateController::buildKeys(),
            .transport = *updateTransport_,
            .busy = [session] { return !session || session->state().isWorking || session->state().terminationPending; },
            .openURL = [this](const QUrl& url) { return openExternally(url); },
            .notify = UpdateController::systemNotice(),
            .currentBuild = build,
        },
        this);
    // "立即更新" asks the controller first; without a key it declines and the
    // about page opens the release's page itself.
    settingsFeature_->about().setInstallUpdate(UpdateController::installHook(updater_));
}

void AppContainer::startBrowserConfiguration() {
    if (!services_->browserConfig) return;
    browserConfigTask_ = std::make_unique<BrowserConfigurationLoop>(
        services_->browserConfig,
        [this](const AppConfig& config) {
            browserConfig_ = config;
            browserSession_->updateRemoteConfiguration(config);
            // The support page's channels and chat switch.
            if (settingsFeature_) settingsFeature_->remoteConfigurationApplied(config);
            Q_EMIT remoteConfigurationApplied(config);
        },
        *options_.services.sleeper);
    browserConfigTask_->start();
}

void AppContainer::buildBrowser(KeyValueStore& settings, const AppBundle& bundle) {
    if (!options_.browserEngine) throw std::invalid_argument("AppContainer: no browser engine maker");
    Clock& clock = *options_.services.clock;
    browserFolder_ = BrowserStorageLocation::directory(bundle.identifier);
    libraryStore_ = std::make_unique<FileBrowserLibraryStore>(browserFolder_);
    BrowserConfiguration configuration(AppConfig{}, browserTabLimit, BrowserConfiguration::defaultMaxLiveWebViews());
    tabRepository_ = std::make_unique<FileBrowserTabRepository>(browserFolder_, browserTabLimit);
    // Both stores are read off the main thread (loadBrowserStores).
    browserLibrary_ = std::make_unique<BrowserLibrary>(*libraryStore_, BrowserLibrary::DeferredLoad{});
    downloadStore_ = std::make_unique<FileBrowserDownloadStore>(browserFolder_);
    downloadFiles_ = std::make_unique<SystemDownloadFileSystem>();
    downloads_ = std::make_unique<BrowserDownloadCenter>(downloadStore_.get(), *downloadFiles_, clock,
                                                         BrowserDownloadCenter::DeferredLoad{});
    engine_ = options_.browserEngine(*downloads_, *downloadFiles_);
    if (!engine_.pages) throw std::invalid_argument("AppContainer: the browser engine made no page factory");
    downloads_->setDriver(engine_.driver);
    browserPreferences_ = std::make_unique<KeyValueBrowserPreferencesStore>(settings);
    browserSession_ = std::make_unique<BrowserSession>(
        std::move(configuration), *browserLibrary_, tabRepository_.get(), *engine_.pages, clock,
        *options_.services.sleeper, BrowserSession::MakeID{}, [this](const QUrl& url) { return openExternally(url); },
        [](const QUrl& url) { return BrowserExternalApp::displayName(url); }, BrowserSession::defaultSaveDelay,
        BrowserScope::Normal, engine_.websiteData.get(), browserPreferences_.get(), downloads_.get());
    if (!engine_.incognitoPages)
        throw std::invalid_argument("AppContainer: the browser engine makes no incognito pages");
    BrowserShellBridge::Incognito incognito{.makeSession = [this] { return makeIncognitoSession(); },
                                            .releaseHelpers = engine_.releaseIncognitoHelpers};
    browserBridge_ = new BrowserShellBridge(*browserSession_, *downloads_, clock, *options_.services.sleeper,
                                            std::move(incognito), this);
    // The incognito window wears the application's frame and takes its keys, as the main window does.
    browserBridge_->incognito().setDressWindow([this](QWidget& window) {
        WindowFrame::dress(window);
        if (incognitoCommands_) incognitoCommands_(window);
    });
    shell_->setBrowser(browserBridge_);
}

void AppContainer::firstFrameShown() {
    startBrowser();
}

void AppContainer::loadBrowserStores() {
    storesLoad_ = spawn(
        [this, libraryFile = libraryStore_->url(), downloadsFile = downloadStore_->url()]() -> QCoro::Task<void> {
            const auto alive = lifetime_.watch();
            // The workers touch the files only, so they may outlive the container.
            auto library =
                co_await runInBackground([libraryFile] { return FileBrowserLibraryStore::read(libraryFile); });
            if (!alive) co_return;
            libraryStore_->adopt(library);
            browserLibrary_->finishLoading(std::move(library.value), options_.services.clock->now());
            auto downloads =
                co_await runInBackground([downloadsFile] { return FileBrowserDownloadStore::read(downloadsFile); });
            if (!alive) co_return;
            downloadStore_->adopt(downloads);
            downloads_->finishLoading(std::move(downloads.value));
            // A file that could not be used was kept aside: the user learns where it went.
            announceSetAside(BrowserStoreNotice::text(library.setAside, downloads.setAside));
        },
        this);
}

void AppContainer::announceSetAside(const std::string& notice) {
    if (notice.empty()) return;
    browserSession_->notices().show(QString::fromStdString(notice));
    // Its own task: a slow notification server never holds back a quit.
    spawn(
        [poster = poster_, notice]() -> QCoro::Task<void> {
            co_await poster->post({.identifier = std::string(BrowserStoreNotice::notificationIdentifier),
                                   .title = std::string(BrowserStoreNotice::title),
                                   .body = notice});
        },
        poster_);
}

void AppContainer::startBrowser() {
    if (browserStarted_) return;
    browserStarted_ = true;
    if (engine_.start) engine_.start();
    // Its tabs come back once, at launch; a tabs file that could not be used
    // was kept aside, and the user learns where it went as for the others.
    spawn(
        [this, session = browserSession_.get()]() -> QCoro::Task<void> {
            const auto alive = lifetime_.watch();
            co_await session->restore();
            if (!alive) co_return;
            announceSetAside(BrowserStoreNotice::text(std::nullopt, std::nullopt, tabRepository_->setAside()));
        },
        browserSession_.get());
    // Either level gives up every live page the session can spare.
    memoryPressure_ =
        options_.memoryPressure ? options_.memoryPressure() : std::make_unique<KernelMemoryPressureSource>();
    QPointer<BrowserSession> session(browserSession_.get());
    memoryPressure_->start([session](MemoryPressureSource::Level) {
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        if (session) session->reclaimMemory();
    });
}

void AppContainer::setIncognitoWindowCommands(std::function<void(QWidget& window)> addCommands) {
    incognitoCommands_ = std::move(addCommands);
    if (IncognitoWindow* window = browserBridge_->incognito().window(); window && incognitoCommands_) {
        incognitoCommands_(*window);
    }
}

IncognitoSessionParts AppContainer::makeIncognitoSession() {
    IncognitoPages made = engine_.incognitoPages();
    BrowserWebPageFactory& pages = *made.pages;
    // No tabs, preferences or website data kept: the incognito scope leaves nothing behind.
    auto session = std::make_unique<BrowserSession>(
        browserSession_->state().configuration, *browserLibrary_, nullptr, pages, *options_.services.clock,
        *options_.services.sleeper, BrowserSession::MakeID{}, [this](const QUrl& url) { return openExternally(url); },
        [](const QUrl& url) { return BrowserExternalApp::displayName(url); }, BrowserSession::defaultSaveDelay,
        BrowserScope::Incognito, nullptr, nullptr, downloads_.get());
    return IncognitoSessionParts{
        .session = std::move(session),
        .releaseDataStore = [pages = std::move(made.pages),
                             release =
                                 std::move(made.releaseDataStore)] { return releaseIncognitoPages(pages, release); },
    };
}

void AppContainer::writeBrowserForTermination() {
    if (browserWritten_ || !browserSession_) return;
    browserWritten_ = true;
    // The incognito window's downloads end before anything is written.
    browserBridge_->prepareForTermination();
    // Nothing of the engine is awaited: the library's queued write and the
    // tabs as shown now, the tabs last so that no later save can replace them.
    libraryStore_->drain();
    try {
        tabRepository_->writeSynchronously(browserSession_->prepareForTermination());
    } catch (const std::exception& error) {
        qCWarning(Log::app()) << "浏览器标签页未能在退出时写入：" << error.what();
    }
}

AppContainer::~AppContainer() {
    lifetime_.end();
    // The promotions before the sessions and the shell they watch.
    delete std::exchange(promotionSchedule_, nullptr);
    delete std::exchange(promotions_, nullptr);
    browserConfigTask_.reset();
    // The children before the services they use, users before what they use.
    delete std::exchange(settings_, nullptr);
    delete std::exchange(settingsFeature_, nullptr);
    delete std::exchange(updater_, nullptr);
    delete browserBridge_;
    // The model's hooks read these two until the model goes.
    delete std::exchange(account_, nullptr);
    delete gate_;
    delete accountCenter_;
    delete session_;
    delete std::exchange(vpn_, nullptr);
    delete model_;
    delete poster_;
    delete openAction_;
    // The session before the engine's pieces it uses, those before the centre.
    browserSession_.reset();
    translation_.reset();
    engine_ = {};
}

ShellPageBuilder AppContainer::pageBuilder() const {
    return ShellPages::combine({account_->pageBuilder(), browserBridge_->pageBuilder(),
                                vpn_ ? vpn_->pageBuilder() : ShellPageBuilder{}, settings_->pageBuilder()});
}

QCoro::Task<void> AppContainer::prepareTermination() {
    const auto alive = lifetime_.watch();
    if (vpn_) co_await vpn_->stopConnectingForTermination();
    if (!alive) co_return;
    co_await session_->prepareForTermination();
    if (!alive) co_return;
    co_await stopBackgroundWork();
}

QCoro::Task<void> AppContainer::stopBackgroundWork() {
    const auto alive = lifetime_.watch();
    if (services_->stopBackgroundTasks) co_await services_->stopBackgroundTasks();
    if (!alive) co_return;
    if (browserConfigTask_) co_await browserConfigTask_->stop();
    if (!alive) co_return;
    // The stores' load ends first, so that what this run changed is written.
    co_await storesLoad_.join();
    if (!alive) co_return;
    writeBrowserForTermination();
}

}  // namespace qiv
