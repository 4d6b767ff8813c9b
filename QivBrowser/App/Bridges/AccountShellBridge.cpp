#include "QivBrowser/App/Bridges/AccountShellBridge.h"

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Session/SessionConnectionGate.h"
#include "AccountFeature/Views/Modal/AccountModalOverlay.h"
#include "AccountFeature/Views/Pages/AccountPageView.h"
#include "AccountFeature/Views/SessionGateView.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"
#include "DomainKit/VPN/VPNNotifying.h"
#include "QivBrowser/App/Bridges/LoginWindowPresenter.h"
#include "QivBrowser/App/Bridges/LoginWindowRoot.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "ShellFeature/State/ShellNotificationDestination.h"
#include "ShellFeature/State/ShellState.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtGui/QDesktopServices>

#include <utility>

namespace qiv {

AccountShellBridge::Page AccountShellBridge::decide(bool coversWholeContent, bool isSignedIn,
                                                    SidebarDestination destination, std::optional<DesignFrame> frame) {
    if (coversWholeContent) return Page::Gate;
    if (!isSignedIn) {
        const bool gated = destination == SidebarDestination::VPN || destination == SidebarDestination::Me;
        return gated ? Page::Gate : Page::None;
    }
    if (destination != SidebarDestination::Me) return Page::None;
    return AccountPageView::handles(frame) ? Page::Account : Page::None;
}

QWidget* AccountShellBridge::makeGate(std::function<void()> continueBrowsing) {
    QPointer<AccountShellBridge> self(this);
    return new SessionGateView(
        session_,
        [self](SessionGateView::LoginRequest request) {
            if (self) self->openLogin(LoginModel::Recovery{request.reason, request.notice}, false);
        },
        std::move(continueBrowsing));
}

AccountShellBridge::AccountShellBridge(AccountSession& session, SessionConnectionGate& connectionGate,
                                       ShellState* shell, VPNShellBridge& vpn, QString appVersion,
                                       Operation consentSync, QObject* parent)
    : QObject(parent),
      session_(session),
      connectionGate_(connectionGate),
      shell_(shell),
      vpn_(vpn),
      appVersion_(std::move(appVersion)),
      consentSync_(std::move(consentSync)),
      loginWindow_(new LoginWindowPresenter(this)) {
    openURL = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

AccountShellBridge::~AccountShellBridge() {
    // The hooks below point at this bridge through its guard; end it before the members go.
    lifetime_.end();
    // The window's content shows the model: both go before it.
    delete loginWindow_;
    delete loginModel_;
}

VPNModelHooks AccountShellBridge::withAccountHooks(VPNModelHooks hooks, std::function<AccountShellBridge*()> bridge) {
    hooks.permitsConnection = [bridge] {
        const AccountShellBridge* self = bridge();
        return !self || !self->wired_ || self->session_.allowsConnectionCommands();
    };
    return hooks;
}

void AccountShellBridge::wire(VPNNotifying* notifier) {
    if (wired_) return;
    wired_ = true;
    QPointer<AccountSession> session(&session_);
    QPointer<AccountShellBridge> self(this);
    VPNHomeModel& model = vpn_.model();
    QPointer<VPNHomeModel> vpnModel(&model);

    vpn_.isAccountReady = [session] { return session && session->isSignedIn(); };
    // An account operation or the quit starting: a pending connect is given up.
    connect(&session_, &AccountSession::changed, this, &AccountShellBridge::sessionChanged);
    sessionChanged();

    session_.onSignedIn = [self, vpnModel](const UserProfile&, bool) {
        if (!self) return;
        const auto alive = self->lifetime_.watch();
        // The VPN model first, then the consents.
        spawn([self, vpnModel, alive]() -> QCoro::Task<void> {
            if (!vpnModel) co_return;
            co_await vpnModel->start();
            if (!alive || !self->consentSync_) co_return;
            co_await self->consentSync_();
        });
        spawn([self]() -> QCoro::Task<void> {
            if (self) co_await self->loadLegalURLs();
        });
    };
    session_.onProfileUpdated = [vpnModel](const UserProfile&) {
        spawn([vpnModel]() -> QCoro::Task<void> {
            if (vpnModel) co_await vpnModel->refresh();
        });
    };
    session_.onAccountLocalStateReset = [session, vpnModel] {
        if (!vpnModel) return;
        bool deleted = false;
        if (session) {
            if (const auto* recovery = std::get_if<AccountSession::Recovery>(&session->state().phase)) {
                deleted = recovery->reason == SessionRecoveryReason::AccountDeleted;
            }
        }
        vpnModel->resetForSignOut(deleted);
    };
    session_.onSignedOut = [self] {
        if (self && self->shell_) self->shell_->setAccount(ShellAccountSummary::placeholder());
    };
    connectionGate_.isConnectionActive = [vpnModel] {
        return vpnModel && !vpnModel->state().phase.is(VPNHomeModel::Phase::Kind::Idle);
    };
    connectionGate_.showGate = [self] {
        if (self) self->vpn_.showVPN();
    };
    if (shell_) shell_->setConnection(&connectionGate_);
    // Whichever way the login window closes, the typed secrets go; the model stays.
    loginWindow_->onClose = [self] {
        if (self && self->loginModel_) self->loginModel_->clearSecrets();
    };
    session_.notify = [notifier](QString title, QString body) -> QCoro::Task<void> {
        if (!notifier) co_return;
        co_await notifier->post(
            VPNNotificationContent{.identifier = QString(ShellNotification::accountRevokedIdentifier).toStdString(),
                                   .title = title.toStdString(),
                                   .body = body.toStdString()});
    };
    // Every view of the shell follows the account too.
    connect(
        &session_, &AccountSession::changed, this,
        [self] {
            if (!self || !self->shell_) return;
            Q_EMIT self->shell_->changed();
            self->followGate();
        },
        Qt::QueuedConnection);
    followGate();
}

void AccountShellBridge::sessionChanged() {
    const auto& state = session_.state();
    const std::pair<bool, bool> pair{state.isWorking, state.terminationPending};
    if (workingAndTerminating_ == pair) return;
    workingAndTerminating_ = pair;
    if (pair.first || pair.second) vpn_.model().connection().cancelPendingConnectionForAccountOperation();
}

void AccountShellBridge::followGate() {
    const std::pair<bool, bool> flags{session_.coversWholeContent(), session_.isSignedIn()};
    const auto before = std::exchange(gateFlags_, flags);
    if (!before || *before == flags || !shell_) return;
    // The shell keeps a page while its destination stays: the page shown now
    // is built again when this bridge would answer another one for it.
    const SidebarDestination destination = shell_->state().selection;
    const std::optional<DesignFrame> frame = shell_->currentFrame();
    const Page was = decide(before->first, before->second, destination, frame);
    if (was != decide(flags.first, flags.second, destination, frame)) shell_->rebuildPage();
}

void AccountShellBridge::start(Operation backgroundTasks) {
    if (started_) return;
    started_ = true;
    const auto alive = lifetime_.watch();
    // Tied to the bridge: a container gone before the first turn starts nothing.
    spawn(
        [this, backgroundTasks = std::move(backgroundTasks), alive]() -> QCoro::Task<void> {
            if (backgroundTasks) co_await backgroundTasks();
            if (!alive) co_return;
            co_await session_.start();
        },
        this);
}

void AccountShellBridge::continueBrowsing() {
    session_.collapseGate();
    if (shell_) shell_->select(SidebarDestination::Browser);
}

ShellPageBuilder AccountShellBridge::pageBuilder() const {
    QPointer<AccountShellBridge> self(const_cast<AccountShellBridge*>(this));
    return [self](SidebarDestination destination, std::optional<DesignFrame> frame) -> QWidget* {
        if (!self || !self->shell_) return nullptr;
        AccountSession& session = self->session_;
        switch (decide(session.coversWholeContent(), session.isSignedIn(), destination, frame)) {
            case Page::None: return nullptr;
            case Page::Account: {
                QWidget* page = self->accountPageMaker_ ? self->accountPageMaker_(frame) : nullptr;
                // The account centre's dialogs and blocking progress lie over the whole page,
                // below the page's toast where the page keeps one.
                if (page && self->accountCenter_) {
                    if (auto* accountPage = qobject_cast<AccountPageView*>(page)) {
                        accountPage->setOverlay(new AccountModalOverlay(*self->accountCenter_));
                    } else {
                        AccountModalOverlay::install(*self->accountCenter_, *page);
                    }
                }
                return page;
            }
            case Page::Gate: {
                auto continueBrowsing = [self] {
                    if (self) self->continueBrowsing();
                };
                if (!self->gateMaker_) return self->makeGate(continueBrowsing);
                return self->gateMaker_(session, continueBrowsing);
            }
        }
        return nullptr;
    };
}

// ---- the login window

LoginModel* AccountShellBridge::makeLoginModel(LoginModel::Context context) {
    auto* model = new LoginModel(std::move(context), session_.services(), session_, this);
    QPointer<AccountShellBridge> self(this);
    model->onAuthenticated = [self](const UserProfile&, const QString& message) {
        if (self) self->authenticated(message);
    };
    return model;
}

void AccountShellBridge::publish(LoginModel* model) {
    LoginModel* previous = std::exchange(loginModel_, model);
    Q_EMIT loginModelChanged();
    // Its view is gone by now; a task of it still running sees it go.
    if (previous) previous->deleteLater();
}

void AccountShellBridge::authenticated(const QString& message) {
    loginWindow_->close();
    if (shell_) shell_->select(SidebarDestination::Me);
    session_.showToast(message);
}

void AccountShellBridge::openLogin(LoginModel::Context context, bool startInReset) {
    // A sign-in still running keeps its model, and so its ending: the window
    // closes and the session says so. The window only comes forward again.
    if (loginModel_ && loginModel_->state().isSubmitting) {
        loginWindow_->show(new LoginWindowRoot(*this));
        return;
    }
    LoginModel* model = makeLoginModel(std::move(context));
    if (startInReset) model->startReset();
    publish(model);
    QPointer<AccountShellBridge> self(this);
    spawn([self]() -> QCoro::Task<void> {
        if (self) co_await self->loadLegalURLs();
    });
    loginWindow_->show(new LoginWindowRoot(*this));
}

std::function<void(LoginModel::Context, bool)> AccountShellBridge::loginOpener() {
    QPointer<AccountShellBridge> self(this);
    return [self](LoginModel::Context context, bool startInReset) {
        if (self) self->openLogin(std::move(context), startInReset);
    };
}

LoginModel& AccountShellBridge::ensureLoginModel() {
    if (loginModel_) return *loginModel_;
    LoginModel::Context context = LoginModel::SwitchAccount{};
    if (const auto* recovery = std::get_if<AccountSession::Recovery>(&session_.state().phase)) {
        context = LoginModel::Recovery{recovery->reason, recovery->notice};
    } else {
        const auto profile = session_.profile();
        context = LoginModel::SwitchAccount{
            .currentEmailBound = profile && profile->emailBound,
            .vpnConnected = vpn_.model().state().phase.is(VPNHomeModel::Phase::Kind::Connected)};
    }
    publish(makeLoginModel(std::move(context)));
    return *loginModel_;
}

QCoro::Task<void> AccountShellBridge::loadLegalURLs() {
    const auto alive = lifetime_.watch();
    const AccountServices::ConfigFunction config = session_.services().config;
    if (!config) co_return;
    const AppConfig current = co_await config();
    if (!alive) co_return;
    const LegalURLs next{current.legalTermsURL(), current.legalPrivacyPolicyURL()};
    if (next == legalURLs_) co_return;
    legalURLs_ = next;
    Q_EMIT legalURLsChanged();
}

void AccountShellBridge::openLegalURL(const QUrl& url) {
    if (openURL && !openURL(url)) qCWarning(Log::ui()) << "legal document could not be opened";
}

}  // namespace qiv
