#include "QivBrowser/App/SettingsShellBridge.h"

#include "AccountFeature/AccountSession.h"
#include "CoreKit/Async/Spawn.h"
#include "AccountFeature/SessionConnectionGate.h"
#include "CoreKit/Log.h"
#include "QivBrowser/App/AccountShellBridge.h"
#include "QivBrowser/App/SystemNotice.h"
#include "QivBrowser/App/VPNShellBridge.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/System/XcbHotkeyRegistrar.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Router/SettingsPagesView.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <time.h>

namespace qiv {

namespace {

Nanoseconds settingsBridgeBootTime() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + Nanoseconds(now.tv_nsec);
}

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
      options_(std::move(options)) {
    if (!options_.uptime) options_.uptime = settingsBridgeBootTime;
    if (!options_.now) options_.now = [] { return SystemClock().now(); };
    if (!options_.openExternally) {
        options_.openExternally = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
    launchedAt_ = options_.uptime();
}

SettingsShellBridge::~SettingsShellBridge() {
    lifetime_.end();
}

bool SettingsShellBridge::opensExternally(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("mailto") || url.hasQuery() || url.hasFragment() || !url.authority().isEmpty()) {
        return false;
    }
    // Decoded, so an encoded "?", "%" or line break counts as itself.
    return SupportCenterModel::isPlainEmailAddress(url.path(QUrl::FullyDecoded));
}

bool SettingsShellBridge::openURL(const QUrl& url) const {
    return opensExternally(url) && options_.openExternally(url);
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

bool SettingsShellBridge::writeAtomically(const QByteArray& data, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

QCoro::Task<std::optional<bool>> SettingsShellBridge::save(QByteArray data, QString suggestedName) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setMimeTypeFilters({QStringLiteral("image/png")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // Pictures, else home: never the folder the program happened to start in.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    dialog.setDirectory(folder);
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) co_return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty()) co_return std::nullopt;
    co_return writeAtomically(data, path);
}

void SettingsShellBridge::wire() {
    if (wired_) return;
    wired_ = true;
    QPointer<ShellState> shell = shell_;
    feature_.setOpenFrame([shell](DesignFrame frame) {
        if (shell) shell->open(frame);
    });
    QPointer<SettingsShellBridge> self(this);
    const OpenURL open = [self](const QUrl& url) { return self && self->openURL(url); };
    feature_.setOpenURL(open);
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
    feature_.invite().setSaveImage(&SettingsShellBridge::save);
    QPointer<AccountSession> session(&account_.session());
    feature_.invite().setOnRewardClaimed([session] {
        spawn(
            [session]() -> QCoro::Task<void> {
                if (session) static_cast<void>(co_await session->refreshProfile());
            },
            session);
    });
    feature_.about().setDiagnosticsSnapshot([self] { return self ? self->diagnosticsSnapshot() : DiagnosticsSnapshot{}; });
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
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { terminating_ = true; });
    }
}

void SettingsShellBridge::setWindowActions(WindowActions actions) {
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
    connect(&vpn_->model(), &VPNHomeModel::changed, this, &SettingsShellBridge::updateConnection,
            Qt::QueuedConnection);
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
    checkAutoConnect(model, profile);
}

void SettingsShellBridge::checkAutoConnect(VPNHomeModel& model, const std::optional<UserProfile>& profile) {
    if (autoConnectDecided_) return;
    const AccountSession& session = account_.session();
    std::optional<UserProfile> fresh = profile;
    const auto* signedIn = std::get_if<AccountSession::SignedIn>(&session.state().phase);
    const std::optional<UserProfile> sessionProfile = session.profile();
    if ((signedIn && signedIn->isStale) || model.nodeChoice().state().profileLoadFailed || !sessionProfile ||
        (fresh && sessionProfile->uid != fresh->uid)) {
        fresh.reset();
    }
    const VPNConnectionState& state = model.state();
    AutoConnectContext context;
    context.secondsSinceLaunch = secondsFromDuration(options_.uptime() - launchedAt_);
    context.freshProfile = fresh;
    if (!(state.authorization == TunnelAuthorizationStatus::unknown())) {
        context.authorized = state.authorization.isComplete();
    }
    context.idle = state.phase.is(VPNConnectionPhase::Kind::Idle);
    context.sessionAllowsConnection = session.allowsConnectionCommands();
    context.switchOn = fresh && feature_.settings().autoConnectEnabled(fresh->uid);
    switch (AutoConnectPolicy::decide(context)) {
        case AutoConnectDecision::Wait: return;
        case AutoConnectDecision::Skip: autoConnectDecided_ = true; return;
        case AutoConnectDecision::Connect:
            autoConnectDecided_ = true;
            qCInfo(Log::app()) << "启动后自动连接";
            model.connection().connect(false, "system");
            return;
    }
}

bool SettingsShellBridge::terminating() const {
    return terminating_ || (window_.terminating && window_.terminating());
}

void SettingsShellBridge::quitSoon() {
    QTimer::singleShot(0, this, [this] {
        if (window_.quit) window_.quit();
    });
}

void SettingsShellBridge::mainWindowClosed() {
    if (terminating()) return;
    // Without a tray nothing would bring the window back: closing quits whatever the choice.
    const bool hasTray = window_.hasTray && window_.hasTray();
    if (!hasTray || feature_.settings().closeWindowBehavior() == CloseWindowBehavior::Quit) {
        quitSoon();
        return;
    }
    if (window_.hideMainWindow) window_.hideMainWindow();
    QTimer::singleShot(0, this, [this] {
        if (terminating() || !feature_.settings().markCloseHintShownIfNeeded()) return;
        QPointer<SettingsShellBridge> self(this);
        auto quitInstead = [self] {
            if (!self) return;
            self->feature_.settings().setCloseWindowBehavior(CloseWindowBehavior::Quit);
            if (self->window_.quit) self->window_.quit();
        };
        if (window_.showCloseHint) {
            window_.showCloseHint(std::move(quitInstead));
        } else {
            showCloseHintBox(std::move(quitInstead));
        }
    });
}

QWidget* SettingsShellBridge::showCloseHintBox(std::function<void()> quitInstead) {
    auto* box = new QMessageBox(QMessageBox::Information, MainWindow::title(),
                                SettingsStrings::closeHintTitle());
    box->setObjectName(QStringLiteral("closeHint"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(SettingsStrings::closeHintBody());
    QPushButton* gotIt = box->addButton(SettingsStrings::gotIt(), QMessageBox::AcceptRole);
    QPushButton* quit = box->addButton(SettingsStrings::closeHintQuitInstead(), QMessageBox::DestructiveRole);
    box->setDefaultButton(gotIt);
    QObject::connect(quit, &QPushButton::clicked, box, [quitInstead = std::move(quitInstead)] {
        if (quitInstead) quitInstead();
    });
    // Window-modal and answered by a signal: no nested event loop.
    box->open();
    return box;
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
