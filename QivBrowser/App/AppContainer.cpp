#include "QivBrowser/App/AppContainer.h"

#include "AccountFeature/AccountSession.h"
#include "AccountFeature/SessionConnectionGate.h"
#include "QivBrowser/App/AccountShellBridge.h"
#include "QivBrowser/App/NotificationOpenAction.h"
#include "QivBrowser/App/ShellPages.h"
#include "QivBrowser/App/VPNShellBridge.h"
#include "ShellFeature/Pages/SettingsSidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNSystem/Store/SettingsVPNLocalStore.h"

namespace qiv {

namespace {

constexpr double defaultWindowWidth = 1280;

QString versionText(const AppBundle& bundle) {
    const auto value = bundle.infoValue(AppBundle::shortVersionKey);
    if (!value || value->typeId() != QMetaType::QString || value->toString().isEmpty()) return QStringLiteral("0");
    return value->toString();
}

}  // namespace

AppContainer::AppContainer(KeyValueStore& settings, const AppBundle& bundle, Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    sidebarStore_ = std::make_unique<SettingsSidebarPreferenceStore>(settings);
    shell_ = std::make_unique<ShellState>(*sidebarStore_, ShellAccountSummary::placeholder(),
                                          SidebarDestination::Browser, defaultWindowWidth);
    // The browser stack and its bridge, the shell's browser router, come here with the browser.
    appVersion_ = versionText(bundle);

    openAction_ = new NotificationOpenAction(this);
    poster_ = new UserNotificationPoster([] {}, *options_.services.sleeper, options_.notifications, this);
    QPointer<NotificationOpenAction> action(openAction_);
    poster_->setOnOpenNotification([action](const std::string& identifier) {
        if (action) action->run(QString::fromStdString(identifier));
    });

    localStore_ = std::make_unique<SettingsVPNLocalStore>(settings);
    services_.emplace(AppServicesFactory::live(bundle, settings, *localStore_, poster_, options_.services));

    model_ = new VPNHomeModel(services_->vpn, this);
    vpn_ = new VPNShellBridge(*model_, *poster_, shell_.get(), *options_.services.sleeper, this);
    openAction_->setTarget(vpn_);
    vpn_->wire();

    session_ = new AccountSession(services_->account, this);
    gate_ = new SessionConnectionGate(*session_, model_, this);
    account_ = new AccountShellBridge(*session_, *gate_, shell_.get(), *vpn_, appVersion_, services_->consentSync, this);
    account_->wire(poster_);
    // The settings bridge, the search and translation makers and the browser's start come here with their features.

    menuBarStatus_ = vpn_->menuBarStatus();
    connect(vpn_, &VPNShellBridge::menuBarStatusChanged, this, [this](MenuBarStatus status) {
        if (status == menuBarStatus_) return;
        menuBarStatus_ = status;
        Q_EMIT menuBarStatusChanged(status);
    });

    // Launch: the background work, then the account session.
    account_->start(services_->startBackgroundTasks);
    // The update controller and the promotions come here with their features.
}

AppContainer::~AppContainer() {
    lifetime_.end();
    // The children before the services they use, users before what they use.
    delete account_;
    delete gate_;
    delete session_;
    delete vpn_;
    delete model_;
    delete poster_;
    delete openAction_;
}

ShellPageBuilder AppContainer::pageBuilder() const {
    return ShellPages::combine({account_->pageBuilder(), vpn_ ? vpn_->pageBuilder() : ShellPageBuilder{}});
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
    if (services_->stopBackgroundTasks) co_await services_->stopBackgroundTasks();
}

}  // namespace qiv
