#include "QivBrowser/App/Composition/AppContainer.h"

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Session/SessionConnectionGate.h"
#include "AccountFeature/Views/Pages/AccountPageView.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Search/BrowserSearchModel.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"
#include "QivBrowser/App/Bridges/AccountShellBridge.h"
#include "QivBrowser/App/Bridges/BrowserShellBridge.h"
#include "QivBrowser/App/Bridges/SettingsShellBridge.h"
#include "QivBrowser/App/Bridges/VPNConnectionRouter.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Composition/NotificationOpenAction.h"
#include "QivBrowser/App/Composition/PromotionHooksAssembly.h"
#include "QivBrowser/App/Composition/ShellPages.h"
#include "QivBrowser/App/Services/NetworkUpdateFeedTransport.h"
#include "QivBrowser/App/Services/SystemPromotionProbes.h"
#include "QivBrowser/App/Services/UpdateController.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Promotions/PromotionPresentation.h"
#include "SettingsFeature/Promotions/PromotionSchedule.h"
#include "SettingsFeature/Store/KeyValueSettingsStore.h"
#include "SettingsFeature/System/AutostartEntryController.h"
#include "SettingsFeature/System/NotificationStatusReader.h"
#include "SettingsFeature/System/XcbHotkeyRegistrar.h"
#include "SettingsFeature/Views/Promotions/PromotionLayer.h"
#include "ShellFeature/Pages/SettingsSidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNSystem/Store/SettingsVPNLocalStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSysInfo>
#include <QtDBus/QDBusConnection>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>

#include <stdexcept>
#include <utility>

namespace qiv {

namespace {

constexpr double defaultWindowWidth = 1280;
// The version or build shown when the bundle has none.
constexpr const char* shownDefault = "0";

}  // namespace

AppContainer::AppContainer(KeyValueStore& settings, const AppBundle& bundle, Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    startupDeadline_ = options_.services.clock->now() + std::chrono::seconds(2);
    // A bundle without a usable backend address stops the start before the
    // browser's engine is brought up for nothing.
    const AppEnvironment environment = AppServicesFactory::environment(bundle);
    sidebarStore_ = std::make_unique<SettingsSidebarPreferenceStore>(settings);
    shell_ = std::make_unique<ShellState>(*sidebarStore_, ShellAccountSummary::placeholder(),
                                          SidebarDestination::Browser, defaultWindowWidth);
    browser_ = std::make_unique<BrowserLifecycle>(
        BrowserLifecycle::Options{.engine = std::move(options_.browserEngine),
                                  .memoryPressure = std::move(options_.memoryPressure),
                                  .clock = options_.services.clock,
                                  .sleeper = options_.services.sleeper,
                                  .settings = &settings,
                                  .identifier = bundle.identifier,
                                  .openExternally = [this](const QUrl& url) { return openExternally(url); }},
        *shell_);
    // Shown as the bundle has it, "0" without one (the backend is told "0.0.0").
    appVersion_ = QString::fromStdString(environment.versionText.value_or(shownDefault));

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
    browser_->bridge().attach(shell_.get(), model_, poster_);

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
    buildSettings(settings, environment);
    buildSearchAndTranslation();

    browser_->loadStores(*poster_);
    if (!options_.browserAfterFirstFrame) browser_->start();

    trayStatus_ = vpn_->trayStatus();
    connect(vpn_, &VPNShellBridge::trayStatusChanged, this, [this](TrayStatus status) {
        if (status == trayStatus_) return;
        trayStatus_ = status;
        Q_EMIT trayStatusChanged(status);
    });

    // Launch: the background work, then the account session.
    account_->start(services_->startBackgroundTasks);
    startUpdates(environment);
    startPromotions(settings);
    startBrowserConfiguration();
}

void AppContainer::startPromotions(KeyValueStore& settings) {
    const PromotionProbes* probes = options_.promotionProbes;
    if (!probes) {
        systemPromotionProbes_ = std::make_unique<SystemPromotionProbes>(*options_.services.clock);
        probes = systemPromotionProbes_.get();
    }
    promotions_ = new PromotionPresentation(
        PromotionPresentation::Collaborators{
            .shell = *shell_,
            .hooks = PromotionHooksAssembly::make(*session_, browser_->bridge(), model_),
            .clock = *options_.services.clock,
            .sleeper = *options_.services.sleeper,
            .probes = *probes,
        },
        this);
    promotions_->registerSource(PromotionLayer::maker(*promotions_));
    connect(this, &AppContainer::externalNavigation, promotions_, &PromotionPresentation::noteExternalNavigation);
    connect(session_, &AccountSession::changed, promotions_, &PromotionPresentation::accountChanged);
    promotions_->followAccount();
    const Clock& accountClock = services_->account.clock ? *services_->account.clock : *options_.services.clock;
    promotions_->setAudienceClock(accountClock);
    promotionSchedule_ =
        new PromotionSchedule(PromotionSchedule::Collaborators{.presentation = *promotions_,
                                                               .settings = settings,
                                                               .clock = *options_.services.clock,
                                                               .scheduleClock = accountClock,
                                                               .sleeper = *options_.services.sleeper,
                                                               .probes = *probes,
                                                               .cacheDirectory = browser_->folder() / "promotions",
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

void AppContainer::buildSettings(KeyValueStore& settings, const AppEnvironment& environment) {
    hotkeyRegistrar_ = std::make_unique<XcbHotkeyRegistrar>();
    settingsStore_ = std::make_unique<KeyValueSettingsStore>(settings);
    autostartEntry_ = std::make_unique<AutostartEntryController>(QCoreApplication::applicationFilePath());
    notificationStatus_ =
        std::make_unique<NotificationStatusReader>(QDBusConnection::sessionBus(), *options_.services.sleeper);
    // The distribution's release ("12", "24.04"): what a user knows the system by.
    // The build as written (the about page parses it for the update check).
    const SettingsAppInfo app{appVersion_, QString::fromStdString(environment.buildText.value_or(shownDefault)),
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
    settingsFeature_ = new SettingsFeature(SettingsServices::make(services_->settings, *clock, std::move(accountID)),
                                           SettingsSystemPorts{.store = settingsStore_.get(),
                                                               .autostartEntry = autostartEntry_.get(),
                                                               .hotkeys = hotkeyRegistrar_.get(),
                                                               .notifications = notificationStatus_.get(),
                                                               .sleeper = options_.services.sleeper},
                                           app, this);
    settings_ = new SettingsShellBridge(*settingsFeature_, shell_.get(), *account_, vpn_, *options_.services.sleeper,
                                        {.launchClock = options_.launchClock,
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
                std::vector<BrowserSession*> sessions{&browser_->session()};
                if (BrowserSession* incognito = browser_->bridge().incognito().session()) sessions.push_back(incognito);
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
        browser_->bridge().setSearchFactory(search);
        browser_->session().setSearchFactory(std::move(search));
    }
    browser_->bridge().setTranslationFactory([this] { return makeTranslation(); });
    translation_ = makeTranslation();
    browser_->session().setTranslation(translation_.get());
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

void AppContainer::startUpdates(const AppEnvironment& environment) {
    updateTransport_ = std::make_unique<NetworkUpdateFeedTransport>(*options_.services.sleeper);
    // 0 stands for a build without a number.
    std::optional<std::int64_t> build;
    if (environment.appBuild > 0) build = environment.appBuild;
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
            browser_->session().updateRemoteConfiguration(config);
            // The support page's channels and chat switch.
            if (settingsFeature_) settingsFeature_->remoteConfigurationApplied(config);
            Q_EMIT remoteConfigurationApplied(config);
        },
        *options_.services.sleeper);
    browserConfigTask_->start();
}

void AppContainer::firstFrameShown() {
    browser_->start();
}

void AppContainer::setIncognitoWindowCommands(std::function<void(QWidget& window)> addCommands) {
    browser_->setIncognitoWindowCommands(std::move(addCommands));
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
    browser_->endBridge();
    // The model's hooks read these two until the model goes.
    delete std::exchange(account_, nullptr);
    delete gate_;
    delete accountCenter_;
    delete session_;
    delete std::exchange(vpn_, nullptr);
    delete model_;
    delete poster_;
    delete openAction_;
    // The session before the translation model it uses, then the rest of the browser.
    browser_->endSession();
    translation_.reset();
    browser_.reset();
}

ShellPageBuilder AppContainer::pageBuilder() const {
    return ShellPages::combine({account_->pageBuilder(), browser_->bridge().pageBuilder(),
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
    co_await browser_->finish();
}

}  // namespace qiv
