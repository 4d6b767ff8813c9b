#include "QivBrowser/App/Bridges/SettingsShellBridge.h"

#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Session/SessionConnectionGate.h"
#include "CoreKit/Async/Spawn.h"
#include "QivBrowser/App/Bridges/AccountShellBridge.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Services/SystemNotice.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/System/XcbHotkeyRegistrar.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Router/SettingsPagesView.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QMessageBox>

namespace qiv {

namespace {

SettingsProtectionScope settingsScopeOf(ProtectionScope scope) {
    switch (scope) {
        case ProtectionScope::Global: return SettingsProtectionScope::Global;
        case ProtectionScope::Rule: return SettingsProtectionScope::Rule;
        case ProtectionScope::InboundCN: return SettingsProtectionScope::InboundCN;
    }
    return SettingsProtectionScope::Rule;
}

}  // namespace

SettingsShellBridge::SettingsShellBridge(SettingsFeature& feature, ShellState* shell, AccountShellBridge& account,
                                         VPNShellBridge* vpn, Sleeper& sleeper, Options options, QObject* parent)
    : ShellSupportRouting(parent),
      feature_(feature),
      shell_(shell),
      account_(account),
      vpn_(vpn),
      sleeper_(sleeper),
      options_(std::move(options)),
      links_(options_.openExternally),
      autoConnect_(feature.settings(), options_.launchClock),
      closing_(new MainWindowClosing(feature.settings(), this)),
      pngSave_(new PNGSaveDialog(this)) {}

SettingsShellBridge::~SettingsShellBridge() {
    lifetime_.end();
    // An open save dialog goes first; its waiting task hears "cancelled".
    delete pngSave_;
}

void SettingsShellBridge::performMessageLink(ShellState* shell, const MessageLinkAction& action, const OpenURL& open,
                                             const std::function<void()>& unopened) {
    switch (action.kind()) {
        case MessageLinkAction::Kind::Frame:
            if (shell) shell->open(action.designFrame());
            break;
        case MessageLinkAction::Kind::Sidebar:
            if (shell) shell->select(action.destination());
            break;
        case MessageLinkAction::Kind::BrowserInput:
            if (!shell) break;
            shell->select(SidebarDestination::Browser);
            if (ShellBrowserRouting* router = shell->browser()) router->openInput(action.text());
            break;
        case MessageLinkAction::Kind::External:
            if ((!open || !open(action.url())) && unopened) unopened();
            break;
    }
}

void SettingsShellBridge::wire() {
    if (wired_) return;
    wired_ = true;
    QPointer<ShellState> shell = shell_;
    feature_.setOpenFrame([shell](DesignFrame frame) {
        if (shell) shell->open(frame);
    });
    QPointer<SettingsShellBridge> self(this);
    const OpenURL open = [self](const QUrl& url) { return self && self->links_.open(url); };
    feature_.setOpenURL(open);
    feature_.about().setOpenInOwnTab([shell](const QUrl& url) {
        if (!shell || !shell->browser()) return false;
        shell->select(SidebarDestination::Browser);
        shell->browser()->openInput(url.toString(QUrl::FullyEncoded));
        return true;
    });
    feature_.settings().setClearBrowsingData([shell] {
        if (shell) shell->perform(ShellCommand::ClearBrowsingData);
    });
    QPointer<SettingsModel> settings(&feature_.settings());
    feature_.messages().setPerform([shell, open, settings](const MessageLinkAction& action) {
        performMessageLink(shell, action, open, [settings] {
            if (settings) settings->showToast(SettingsStrings::messageLinkUnavailable());
        });
    });
    feature_.invite().setCopy([](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    feature_.invite().setSaveImage([saver = QPointer<PNGSaveDialog>(pngSave_)](QByteArray png, QString name) {
        return PNGSaveDialog::saveThrough(saver, std::move(png), std::move(name));
    });
    QPointer<AccountSession> session(&account_.session());
    feature_.invite().setOnRewardClaimed([session] {
        spawn(
            [session]() -> QCoro::Task<void> {
                if (session) static_cast<void>(co_await session->refreshProfile());
            },
            session);
    });
    feature_.about().setDiagnosticsSnapshot(
        [self] { return self ? self->diagnosticsSnapshot() : DiagnosticsSnapshot{}; });
    if (shell) shell->setSupport(this);
    if (registrar_) {
        registrar_->setOnHotkey([bridge = QPointer<SettingsShellBridge>(this)](GlobalHotkeyAction action) {
            if (bridge) bridge->handleHotkey(action);
        });
    }
    // The stored hotkeys are grabbed from here on.
    feature_.shortcuts().apply();
    observeAccount();
    observeMessages();
    observeVPN();
}

void SettingsShellBridge::setWindowActions(WindowActions actions) {
    closing_->setActions({.hasTray = actions.hasTray,
                          .hideMainWindow = actions.hideMainWindow,
                          .quit = actions.quit,
                          .terminating = actions.terminating,
                          .showCloseHint = actions.showCloseHint});
    window_ = std::move(actions);
}

void SettingsShellBridge::handleHotkey(GlobalHotkeyAction action) {
    switch (action) {
        case GlobalHotkeyAction::ToggleConnection:
            account_.connectionGate().perform(ShellCommand::ToggleConnection);
            return;
        case GlobalHotkeyAction::ToggleMainWindow: toggleMainWindow(); return;
        case GlobalHotkeyAction::SwitchToAutoFastest:
            if (shell_ && shell_->perform(ShellCommand::SwitchToAutoFastest)) showMainWindow();
            return;
        case GlobalHotkeyAction::OpenSearch:
            showMainWindow();
            // Once the window is up.
            QTimer::singleShot(0, this, [shell = shell_] {
                if (shell) shell->focusSearch();
            });
            return;
        case GlobalHotkeyAction::NewIncognitoWindow:
            // The new window comes forward by itself.
            if (shell_) shell_->perform(ShellCommand::NewIncognitoWindow);
            return;
        case GlobalHotkeyAction::SpeedTest:
            if (shell_) shell_->open(DesignFrame::M31);
            showMainWindow();
            return;
    }
}

void SettingsShellBridge::toggleMainWindow() {
    if (window_.mainWindowFrontmost && window_.mainWindowFrontmost()) {
        if (window_.hideApplication) {
            window_.hideApplication();
        } else if (window_.hideMainWindow) {
            window_.hideMainWindow();
        }
        return;
    }
    showMainWindow();
}

void SettingsShellBridge::showMainWindow() {
    if (window_.showMainWindow) window_.showMainWindow();
}

void SettingsShellBridge::observeAccount() {
    connect(&account_.session(), &AccountSession::changed, this, &SettingsShellBridge::accountMaybeChanged);
    accountMaybeChanged();
}

void SettingsShellBridge::accountMaybeChanged() {
    const AccountSession& session = account_.session();
    std::optional<std::string> id;
    if (const auto profile = session.profile(); profile && !profile->uid.empty()) id = profile->uid;
    if (id == currentAccountId_) return;
    currentAccountId_ = id;
    bool signedOut = false;
    if (const auto* recovery = std::get_if<AccountSession::Recovery>(&session.state().phase)) {
        signedOut = recovery->reason == SessionRecoveryReason::SignedOut ||
                    recovery->reason == SessionRecoveryReason::AccountDeleted;
    }
    feature_.accountChanged(id, signedOut);
    if (!id) return;
    // The new account's notices and unread count.
    QPointer<MessagesModel> messages(&feature_.messages());
    spawn(
        [messages]() -> QCoro::Task<void> {
            if (messages) co_await messages->load();
        },
        messages);
}

void SettingsShellBridge::observeMessages() {
    connect(&feature_.messages(), &MessagesModel::changed, this, [this] {
        if (!shell_) return;
        const int count = feature_.messages().unreadCount();
        if (shell_->state().unreadMessages != count) shell_->setUnreadMessages(count);
    });
}

void SettingsShellBridge::observeVPN() {
    if (!vpn_) return;
    // Read one turn later, when the model's state has settled.
    connect(&vpn_->model(), &VPNHomeModel::changed, this, &SettingsShellBridge::updateConnection, Qt::QueuedConnection);
    updateConnection();
}

void SettingsShellBridge::updateConnection() {
    if (!vpn_) return;
    VPNHomeModel& model = vpn_->model();
    const AccountSession& session = account_.session();
    const std::optional<UserProfile> profile =
        session.isSignedIn() ? model.nodeChoice().state().profile : std::optional<UserProfile>{};
    const VPNConnectionState& state = model.state();
    const SettingsConnectionSnapshot snapshot{
        .connected = state.phase.is(VPNConnectionPhase::Kind::Connected),
        .scope = settingsScopeOf(state.scope),
        .authorized = state.authorization.isComplete(),
    };
    // The settings page draws again only on a real change.
    if (feature_.settings().connection() != snapshot) feature_.settings().setConnection(snapshot);
    autoConnect_.check(model, account_.session(), profile);
}

DiagnosticsSnapshot SettingsShellBridge::diagnosticsSnapshot() const {
    if (!vpn_) return {"unavailable", std::nullopt, std::nullopt};
    const VPNConnectionState& state = vpn_->model().state();
    std::string vpnState;
    switch (state.phase.kind()) {
        case VPNConnectionPhase::Kind::Idle: vpnState = "idle"; break;
        case VPNConnectionPhase::Kind::AwaitingUser:
        case VPNConnectionPhase::Kind::Retrying:
        case VPNConnectionPhase::Kind::Preparing:
        case VPNConnectionPhase::Kind::Connecting: vpnState = "connecting"; break;
        case VPNConnectionPhase::Kind::Connected: vpnState = "connected"; break;
        case VPNConnectionPhase::Kind::Disconnecting: vpnState = "disconnecting"; break;
        case VPNConnectionPhase::Kind::Reasserting: vpnState = "unknown"; break;
    }
    std::optional<bool> authorized;
    if (!(state.authorization == TunnelAuthorizationStatus::unknown())) authorized = state.authorization.isComplete();
    std::optional<std::string> message;
    if (state.errorMessage) message = state.errorMessage->toStdString();
    return DiagnosticsSnapshot::make(std::move(vpnState), authorized, message);
}

void SettingsShellBridge::openAbout() {
    if (shell_) shell_->open(DesignFrame::M23);
}

bool SettingsShellBridge::perform(ShellCommand command) {
    QPointer<SettingsShellBridge> self(this);
    QPointer<AboutModel> about(&feature_.about());
    const bool signedIn = account_.session().isSignedIn();
    switch (command) {
        case ShellCommand::CheckForUpdates:
            if (signedIn) {
                openAbout();
                spawn(
                    [about]() -> QCoro::Task<void> {
                        if (about) co_await about->checkUpdate();
                    },
                    about.data());
                return true;
            }
            spawn(
                [self, about]() -> QCoro::Task<void> {
                    if (!about) co_return;
                    const AboutModel::UpdateNotice notice = co_await about->checkUpdateNow();
                    if (self) self->presentUpdateNotice(notice);
                },
                about.data());
            return false;
        case ShellCommand::UploadDiagnostics:
            openAbout();
            if (signedIn) feature_.about().requestDiagnostics();
            return true;
        case ShellCommand::TermsOfService:
        case ShellCommand::PrivacyPolicy: {
            const bool terms = command == ShellCommand::TermsOfService;
            spawn(
                [self, about, terms]() -> QCoro::Task<void> {
                    if (!about) co_return;
                    const bool opened = co_await about->openLegal(terms);
                    if (opened || !self) co_return;
                    // The about page tells why.
                    self->openAbout();
                    if (self->window_.showMainWindow) self->window_.showMainWindow();
                },
                about.data());
            return false;
        }
        default: return false;
    }
}

void SettingsShellBridge::presentUpdateNotice(const AboutModel::UpdateNotice& notice) {
    QPointer<AboutModel> about(&feature_.about());
    auto confirm = [about] {
        if (about) about->confirmUpdate();
    };
    if (window_.showUpdateNotice) {
        window_.showUpdateNotice(notice, std::move(confirm));
    } else {
        showUpdateNoticeBox(notice, std::move(confirm));
    }
}

QWidget* SettingsShellBridge::showUpdateNoticeBox(const AboutModel::UpdateNotice& notice,
                                                  std::function<void()> confirm) {
    std::optional<SystemNotice::Choice> choice;
    if (notice.offersUpdate) {
        choice = SystemNotice::Choice{SettingsStrings::g02Confirm(), SettingsStrings::g02Dismiss(), std::move(confirm)};
    }
    return SystemNotice::show(QStringLiteral("updateNotice"), notice.title, notice.message.value_or(QString()),
                              std::move(choice));
}

ShellPageBuilder SettingsShellBridge::pageBuilder() const {
    QPointer<ShellState> shell = shell_;
    SettingsFeature* feature = &feature_;
    Sleeper* sleeper = &sleeper_;
    return [shell, feature, sleeper](SidebarDestination destination, std::optional<DesignFrame> frame) -> QWidget* {
        if (destination != SidebarDestination::Me || !SettingsPagesView::handles(frame) || !shell) return nullptr;
        return new SettingsPagesView(*feature, *shell, *frame, *sleeper);
    };
}

}  // namespace qiv
