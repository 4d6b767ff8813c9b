#include "QivBrowser/App/SettingsShellBridge.h"

#include "AccountFeature/AccountSession.h"
#include "AccountFeature/SessionConnectionGate.h"
#include "CoreKit/Log.h"
#include "QivBrowser/App/AccountShellBridge.h"
#include "QivBrowser/App/VPNShellBridge.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/System/XcbHotkeyRegistrar.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Router/SettingsPagesView.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QDesktopServices>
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
    : QObject(parent),
      feature_(feature),
      shell_(shell),
      account_(account),
      vpn_(vpn),
      sleeper_(sleeper),
      options_(std::move(options)) {
    if (!options_.uptime) options_.uptime = settingsBridgeBootTime;
    if (!options_.now) options_.now = [] { return SystemClock().now(); };
    launchedAt_ = options_.uptime();
}

SettingsShellBridge::~SettingsShellBridge() {
    lifetime_.end();
}

bool SettingsShellBridge::openURL(const QUrl& url) {
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return false;
    return QDesktopServices::openUrl(url);
}

void SettingsShellBridge::wire() {
    if (wired_) return;
    wired_ = true;
    QPointer<ShellState> shell = shell_;
    feature_.setOpenFrame([shell](DesignFrame frame) {
        if (shell) shell->open(frame);
    });
    feature_.setOpenURL(&SettingsShellBridge::openURL);
    feature_.settings().setClearBrowsingData([shell] {
        if (shell) shell->perform(ShellCommand::ClearBrowsingData);
    });
    if (registrar_) {
        registrar_->setOnHotkey([bridge = QPointer<SettingsShellBridge>(this)](GlobalHotkeyAction action) {
            if (bridge) bridge->handleHotkey(action);
        });
    }
    // The stored hotkeys are grabbed from here on.
    feature_.shortcuts().apply();
    observeAccount();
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
    // The messages load here for a new account once the messages model is composed.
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
    auto* box = new QMessageBox(QMessageBox::Information, SettingsStrings::appName(),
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
