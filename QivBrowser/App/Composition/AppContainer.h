#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Desktop/MemoryPressureSource.h"
#include "CoreKit/KeyValueStore.h"
#include "DataKit/Environment/AppBundle.h"
#include "DataKit/Environment/AppEnvironment.h"
#include "QivBrowser/App/Composition/BrowserLifecycle.h"
#include "QivBrowser/App/Services/AppServices.h"
#include "QivBrowser/App/Services/AppServicesFactory.h"
#include "QivBrowser/App/Services/BrowserConfigurationLoop.h"
#include "ShellFeature/Commands/ShellShortcut.h"
#include "ShellFeature/State/TrayStatus.h"
#include "ShellFeature/Views/Content/ShellPageBuilder.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qiv {

class AccountCenter;
class AccountSession;
class AccountShellBridge;
class BrowserDownloadCenter;
class BrowserLibrary;
class BrowserShellBridge;
class BrowserSession;
class BrowserTranslationModel;
class FileBrowserDownloadStore;
class FileBrowserLibraryStore;
class FileBrowserTabRepository;
class KeyValueBrowserPreferencesStore;
class KeyValueSettingsStore;
class AutostartEntryController;
class NotificationStatusReader;
class SettingsFeature;
class XcbHotkeyRegistrar;
class SettingsShellBridge;
class SystemDownloadFileSystem;
class NotificationOpenAction;
class PromotionPresentation;
class PromotionProbes;
class PromotionSchedule;
class UpdateController;
class UpdateFeedTransport;
class SessionConnectionGate;
class SettingsSidebarPreferenceStore;
class SettingsVPNLocalStore;
class ShellState;
class VPNHomeModel;
class VPNShellBridge;

// The application's composition root: built once on the main thread from the
// settings and the bundle, it builds the shell model, the notification poster,
// the services, the VPN model and bridge and the account session, centre,
// gate and bridge, in that order, wires them to each other and to the shell, and
// starts the launch: the background work, then the account session (once).
// Each sign-in then starts the VPN model and, after it, the consent sync.
// After construction it only reacts. Everything it builds lives as long as it
// does; its background work must be stopped (prepareTermination or
// stopBackgroundWork) before it goes.
//
// The browser's share comes first, after the shell: its BrowserLifecycle
// (files, library, downloads, the engine-bound pieces from
// Options::browserEngine and the normal-scope session, whose tabs are
// restored once at launch and written last at quit).
//
// Then the settings: their store, the desktop's ports, the feature and its
// bridge; a revoked data-sharing consent clears what the browser holds of it.
//
// Last come the update check, the promotions (their layer in the shell's modal
// host, the account reaction and the schedule, see SettingsFeature/Promotions/) and the loop
// that keeps the browser on the remote configuration.
//
// The hotkey registrar grabs on the application's X connection; the
// show-window hotkey it holds is published for the tray panel.
class AppContainer : public QObject {
    Q_OBJECT

public:
    // The browser's engine-bound pieces and their maker (see BrowserLifecycle).
    using IncognitoPages = BrowserLifecycle::IncognitoPages;
    using BrowserEngine = BrowserLifecycle::Engine;
    using BrowserEngineMaker = BrowserLifecycle::EngineMaker;
    using MemoryPressureMaker = BrowserLifecycle::MemoryPressureMaker;

    struct Options {
        AppServicesFactory::Options services;
        UserNotificationPoster::Options notifications;
        // Required: the application passes the engine's, a test its stand-ins.
        BrowserEngineMaker browserEngine;
        // Empty: the kernel's pressure-stall information.
        MemoryPressureMaker memoryPressure;
        // The browser (its engine, the restore of its tabs) starts at
        // firstFrameShown() rather than at construction: the first screen
        // draws no web page, so it does not wait for the engine.
        bool browserAfterFirstFrame = false;
        // Whether the application is in front and the user typing, for the
        // promotions; none: the desktop's. Must outlive the container.
        const PromotionProbes* promotionProbes = nullptr;
        // Elapsed time for the launch's auto-connect window, counting the
        // machine's sleep (must outlive the container); none: the kernel's
        // boot-time clock.
        const Clock* launchClock = nullptr;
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
    AccountCenter& accountCenter() const { return *accountCenter_; }
    SessionConnectionGate& connectionGate() const { return *gate_; }
    UserNotificationPoster& notifier() const { return *poster_; }
    const AppServices& services() const { return *services_; }
    BrowserSession& browser() const { return browser_->session(); }
    BrowserLibrary& browserLibrary() const { return browser_->library(); }
    BrowserDownloadCenter& downloads() const { return browser_->downloads(); }
    FileBrowserTabRepository& tabRepository() const { return browser_->tabRepository(); }
    FileBrowserLibraryStore& libraryStore() const { return browser_->libraryStore(); }
    BrowserShellBridge& browserBridge() const { return browser_->bridge(); }
    SettingsFeature& settingsFeature() const { return *settingsFeature_; }
    SettingsShellBridge& settings() const { return *settings_; }
    TrayStatus trayStatus() const { return trayStatus_; }
    // The show-main-window hotkey while the desktop really holds its grab, else none.
    const std::optional<ShellShortcut>& registeredShowMainWindowShortcut() const {
        return registeredShowMainWindowShortcut_;
    }
    XcbHotkeyRegistrar& hotkeyRegistrar() const { return *hotkeyRegistrar_; }
    PromotionPresentation& promotions() const { return *promotions_; }
    PromotionSchedule& promotionSchedule() const { return *promotionSchedule_; }

    // The one opener of addresses outside the application (both browser
    // windows use it); each address it is handed is announced first.
    bool openExternally(const QUrl& url);

    // The user's update check; the about page's install hook goes to it
    // (UpdateController::installHook).
    UpdateController& updater() const { return *updater_; }
    // The normal session's translation model.
    BrowserTranslationModel& translation() const { return *translation_; }

    // Gives every incognito window, the open one at once and each later one
    // before it shows, the application's commands (their keyboard shortcuts),
    // which the caller builds over the main window.
    void setIncognitoWindowCommands(std::function<void(QWidget& window)> addCommands);

    // The main window's first frame is on the screen: the browser starts
    // (once) when the options deferred it.
    void firstFrameShown();

    // The account, the browser, the VPN and then the settings bridge's
    // pages; a fresh builder on each call.
    ShellPageBuilder pageBuilder() const;

    // The quit hook, run by the quit coordinator: a connect in progress
    // cancelled and awaited (at most 1 s), then the account session's own
    // preparation (tunnel down and confirmed; its failure is thrown and the
    // application stays), then the background work stopped and the telemetry
    // flushed within its bound.
    QCoro::Task<void> prepareTermination();
    // The background work stopped and the telemetry flushed, the configuration
    // loop ended, then the library writer drained and, last, the shown tabs
    // written synchronously (once: the session writes nothing after that);
    // never throws.
    QCoro::Task<void> stopBackgroundWork();

Q_SIGNALS:
    void trayStatusChanged(TrayStatus status);
    void registeredShowMainWindowShortcutChanged();
    // An address went to the system's opener.
    void externalNavigation();
    // Each pass of the configuration loop, after the browser took it: for
    // the others that follow the remote configuration (the support chat).
    void remoteConfigurationApplied(const AppConfig& config);

private:
    void buildSettings(KeyValueStore& settings, const AppEnvironment& environment);
    void startPromotions(KeyValueStore& settings);
    void buildSearchAndTranslation();
    std::unique_ptr<BrowserTranslationModel> makeTranslation();
    void startUpdates(const AppEnvironment& environment);
    void startBrowserConfiguration();

    Options options_;
    // First, so that it goes last: everything below uses it.
    std::optional<AppServices> services_;
    std::unique_ptr<SettingsSidebarPreferenceStore> sidebarStore_;
    std::unique_ptr<ShellState> shell_;
    // The browser's pieces and its life (made right after the shell).
    std::unique_ptr<BrowserLifecycle> browser_;
    QString appVersion_;
    NotificationOpenAction* openAction_ = nullptr;
    UserNotificationPoster* poster_ = nullptr;
    std::unique_ptr<SettingsVPNLocalStore> localStore_;
    VPNHomeModel* model_ = nullptr;
    VPNShellBridge* vpn_ = nullptr;
    AccountSession* session_ = nullptr;
    AccountCenter* accountCenter_ = nullptr;
    SessionConnectionGate* gate_ = nullptr;
    AccountShellBridge* account_ = nullptr;
    std::unique_ptr<KeyValueSettingsStore> settingsStore_;
    std::unique_ptr<AutostartEntryController> autostartEntry_;
    std::unique_ptr<NotificationStatusReader> notificationStatus_;
    std::unique_ptr<XcbHotkeyRegistrar> hotkeyRegistrar_;
    std::optional<ShellShortcut> registeredShowMainWindowShortcut_;
    SettingsFeature* settingsFeature_ = nullptr;
    SettingsShellBridge* settings_ = nullptr;
    TrayStatus trayStatus_ = TrayStatus::Disconnected;
    // The start-up window of the promotions ends 2 s after construction began.
    Date startupDeadline_{};
    std::unique_ptr<PromotionProbes> systemPromotionProbes_;
    PromotionPresentation* promotions_ = nullptr;
    PromotionSchedule* promotionSchedule_ = nullptr;
    // The configuration the loop read last; what the translation models read.
    AppConfig browserConfig_ = AppConfig::defaults();
    std::unique_ptr<BrowserTranslationModel> translation_;
    std::unique_ptr<UpdateFeedTransport> updateTransport_;
    UpdateController* updater_ = nullptr;
    std::unique_ptr<BrowserConfigurationLoop> browserConfigTask_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
