#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/KeyValueStore.h"
#include "DataKit/Environment/AppBundle.h"
#include "QivBrowser/App/AppServices.h"
#include "QivBrowser/App/AppServicesFactory.h"
#include "ShellFeature/State/MenuBarStatus.h"
#include "ShellFeature/Views/Content/ShellPageBuilder.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace qiv {

class AccountSession;
class AccountShellBridge;
class NotificationOpenAction;
class SessionConnectionGate;
class SettingsSidebarPreferenceStore;
class SettingsVPNLocalStore;
class ShellState;
class VPNHomeModel;
class VPNShellBridge;

// The application's composition root: built once on the main thread from the
// settings and the bundle, it builds the shell model, the notification poster,
// the services, the VPN model and bridge and the account session, gate and
// bridge, in that order, wires them to each other and to the shell, and
// starts the launch: the background work, then the account session (once).
// Each sign-in then starts the VPN model and, after it, the consent sync.
// After construction it only reacts. Everything it builds lives as long as it
// does; its background work must be stopped (prepareTermination or
// stopBackgroundWork) before it goes.
//
// Not composed yet, each with its feature: the browser stack and its bridge
// (the browser destination shows the shell's placeholder), the settings
// bridge and its hotkeys (no show-window shortcut is published), the login
// window and account centre, the update controller, usage tracking and the
// promotions.
class AppContainer : public QObject {
    Q_OBJECT

public:
    struct Options {
        AppServicesFactory::Options services;
        UserNotificationPoster::Options notifications;
    };

    // Throws AppStartError when the bundle names no usable backend address.
    // `settings` (the user's settings), the clock and the sleeper in `options`
    // must outlive the container.
    AppContainer(KeyValueStore& settings, const AppBundle& bundle, Options options, QObject* parent = nullptr);
    ~AppContainer() override;

    ShellState& shell() const { return *shell_; }
    const QString& appVersion() const { return appVersion_; }
    VPNShellBridge* vpn() const { return vpn_; }
    AccountShellBridge& account() const { return *account_; }
    AccountSession& session() const { return *session_; }
    SessionConnectionGate& connectionGate() const { return *gate_; }
    UserNotificationPoster& notifier() const { return *poster_; }
    const AppServices& services() const { return *services_; }
    MenuBarStatus menuBarStatus() const { return menuBarStatus_; }

    // The account, then the VPN bridge's pages (the browser's and the
    // settings' come with them); a fresh builder on each call.
    ShellPageBuilder pageBuilder() const;

    // The quit hook, run by the quit coordinator: a connect in progress
    // cancelled and awaited (at most 1 s), then the account session's own
    // preparation (tunnel down and confirmed; its failure is thrown and the
    // application stays), then the background work stopped and the telemetry
    // flushed within its bound.
    QCoro::Task<void> prepareTermination();
    // The background work stopped and the telemetry flushed; never throws.
    QCoro::Task<void> stopBackgroundWork();

Q_SIGNALS:
    void menuBarStatusChanged(MenuBarStatus status);

private:
    Options options_;
    // First, so that it goes last: everything below uses it.
    std::optional<AppServices> services_;
    std::unique_ptr<SettingsSidebarPreferenceStore> sidebarStore_;
    std::unique_ptr<ShellState> shell_;
    QString appVersion_;
    NotificationOpenAction* openAction_ = nullptr;
    UserNotificationPoster* poster_ = nullptr;
    std::unique_ptr<SettingsVPNLocalStore> localStore_;
    VPNHomeModel* model_ = nullptr;
    VPNShellBridge* vpn_ = nullptr;
    AccountSession* session_ = nullptr;
    SessionConnectionGate* gate_ = nullptr;
    AccountShellBridge* account_ = nullptr;
    MenuBarStatus menuBarStatus_ = MenuBarStatus::Disconnected;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
