#include "QivBrowser/App/AccountShellBridge.h"

#include "AccountFeature/AccountSession.h"
#include "AccountFeature/SessionConnectionGate.h"
#include "AccountFeature/Views/SessionGateView.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"
#include "DomainKit/VPN/VPNNotifying.h"
#include "QivBrowser/App/VPNShellBridge.h"
#include "ShellFeature/State/ShellNotificationDestination.h"
#include "ShellFeature/State/ShellState.h"
#include "VPNFeature/Model/VPNHomeModel.h"

namespace qiv {

AccountShellBridge::Page AccountShellBridge::decide(bool coversWholeContent, bool isSignedIn,
                                                    SidebarDestination destination, std::optional<DesignFrame> frame) {
    if (coversWholeContent) return Page::Gate;
    if (!isSignedIn) {
        const bool gated = destination == SidebarDestination::VPN || destination == SidebarDestination::Me;
        return gated ? Page::Gate : Page::None;
    }
    if (destination != SidebarDestination::Me) return Page::None;
    if (!frame || *frame == DesignFrame::M21 || *frame == DesignFrame::M28 || *frame == DesignFrame::M29) {
        return Page::Account;
    }
    return Page::None;
}

QWidget* AccountShellBridge::makeGate(AccountSession& session, std::function<void()> continueBrowsing) {
    return new SessionGateView(
        session,
        [](SessionGateView::LoginRequest) {
            // The login window comes with the login feature.
            qCInfo(Log::ui()) << "login window not available yet";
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
      consentSync_(std::move(consentSync)) {}

AccountShellBridge::~AccountShellBridge() {
    // The hooks below point at this bridge through its guard; end it before the members go.
    lifetime_.end();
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
        // The login window's legal links load here once the login window exists.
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
            if (self && self->shell_) Q_EMIT self->shell_->changed();
        },
        Qt::QueuedConnection);
}

void AccountShellBridge::sessionChanged() {
    const auto& state = session_.state();
    const std::pair<bool, bool> pair{state.isWorking, state.terminationPending};
    if (workingAndTerminating_ == pair) return;
    workingAndTerminating_ = pair;
    if (pair.first || pair.second) vpn_.model().connection().cancelPendingConnectionForAccountOperation();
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
            case Page::Account: return self->accountPageMaker_ ? self->accountPageMaker_(frame) : nullptr;
            case Page::Gate:
                if (!self->gateMaker_) return nullptr;
                return self->gateMaker_(session, [self] {
                    if (self) self->continueBrowsing();
                });
        }
        return nullptr;
    };
}

}  // namespace qiv
