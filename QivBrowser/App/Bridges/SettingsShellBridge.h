#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Types.h"
#include "DomainKit/Account/UserProfile.h"
#include "QivBrowser/App/Bridges/ExternalLinkPolicy.h"
#include "QivBrowser/App/Bridges/LaunchAutoConnect.h"
#include "QivBrowser/App/Bridges/MainWindowClosing.h"
#include "QivBrowser/App/Bridges/PNGSaveDialog.h"
#include "SettingsFeature/About/AboutModel.h"
#include "SettingsFeature/About/DiagnosticsSnapshot.h"
#include "SettingsFeature/Messages/MessageLinkAction.h"
#include "ShellFeature/Commands/GlobalHotkeyAction.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/State/ShellSupportRouting.h"
#include "ShellFeature/Views/Content/ShellPageBuilder.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace qiv {

class AccountShellBridge;
class SettingsFeature;
class VPNHomeModel;
class VPNShellBridge;
class XcbHotkeyRegistrar;

// Joins the settings feature to the shell and the rest of the application:
// the feature's hooks (pages of the main window, external addresses through
// the link policy, clearing browsing data, saving the QR code), every change
// of the signed-in account, the VPN connection's facts for the settings page
// (and for the launch's auto-connect decision), the global hotkeys, the
// shell's support commands (it is the shell's support router) and the
// settings pages of the page builder. What closing the main window does is
// its MainWindowClosing's. Built and wired once by the composition root;
// lives for the process. Main thread. The feature, the account bridge, the
// VPN bridge and the sleeper must outlive it; the shell is held weakly.
class SettingsShellBridge : public ShellSupportRouting {
    Q_OBJECT

public:
    using OpenURL = ExternalLinkPolicy::OpenURL;

    struct Options {
        // Elapsed time that goes on while the machine sleeps (the launch's
        // 120 seconds are the user's), which must outlive the bridge; none:
        // the kernel's boot-time clock. (No member initializer: the options
        // are a default argument of the constructor below.)
        const Clock* launchClock;
        // The application's one opener of outside addresses; empty: the desktop's.
        OpenURL openExternally;
    };

    // What closing the main window can do, from the application's scenes.
    struct WindowActions {
        // Whether a tray shows our item (without one, closing quits).
        std::function<bool()> hasTray;
        std::function<void()> hideMainWindow;
        // Asks the application's one quit coordinator.
        std::function<void()> quit;
        // Whether a quit is under way.
        std::function<bool()> terminating;
        // Shows the one-time close hint without waiting for it; its second
        // button runs `quitInstead`. Empty: a message box of the application.
        std::function<void(std::function<void()> quitInstead)> showCloseHint;
        // Brings the main window up (a legal link that could not open leads there).
        std::function<void()> showMainWindow;
        // Shows the update check's notice without waiting for it; "立即更新"
        // runs `confirm`. Empty: a message box of the application.
        std::function<void(const AboutModel::UpdateNotice& notice, std::function<void()> confirm)> showUpdateNotice;
        // Hides every window of the application.
        std::function<void()> hideApplication;
        // The application is active and its main window shown, not minimised.
        std::function<bool()> mainWindowFrontmost;
    };

    SettingsShellBridge(SettingsFeature& feature, ShellState* shell, AccountShellBridge& account, VPNShellBridge* vpn,
                        Sleeper& sleeper, Options options = {}, QObject* parent = nullptr);
    ~SettingsShellBridge() override;

    SettingsFeature& feature() const { return feature_; }
    const LaunchAutoConnect& autoConnect() const { return autoConnect_; }
    const std::optional<std::string>& currentAccountId() const { return currentAccountId_; }

    // Once, right after construction: the hooks, then the account and the VPN model.
    void wire();
    void setWindowActions(WindowActions actions);
    // Before wire(): the desktop's registrar, whose presses reach handleHotkey.
    void setRegistrar(XcbHotkeyRegistrar* registrar) { registrar_ = registrar; }
    // A pressed global hotkey, on the main thread.
    void handleHotkey(GlobalHotkeyAction action);
    // Hides the application when its main window is in front, else shows that window.
    void toggleMainWindow();
    // What closing the main window does (the window actions' first five go to it).
    MainWindowClosing& closing() const { return *closing_; }
    // The settings pages under `me` for the frames the router serves.
    ShellPageBuilder pageBuilder() const;
    // The support commands: the update check, the diagnostics upload and the
    // legal documents; true when the main window shows the answer.
    bool perform(ShellCommand command) override;
    // The VPN's state for a diagnostics report: "unavailable" without the VPN bridge.
    DiagnosticsSnapshot diagnosticsSnapshot() const;

    // Settings links through the application's opener, https and plain mail only.
    const ExternalLinkPolicy& links() const { return links_; }
    // What a notice's link does in the shell (none without one): a page, a
    // sidebar destination, text for the browser, or an address for `open`;
    // an address `open` refuses goes to `unopened`, so the user hears of it.
    static void performMessageLink(ShellState* shell, const MessageLinkAction& action, const OpenURL& open,
                                   const std::function<void()>& unopened = {});
    // Where the invitation's QR code image is saved.
    PNGSaveDialog& pngSave() const { return *pngSave_; }
    // The update notice (SystemNotice); with an update offered, "立即更新"
    // runs `confirm` and "稍后" closes it, otherwise "好".
    static QWidget* showUpdateNoticeBox(const AboutModel::UpdateNotice& notice, std::function<void()> confirm);

private:
    void observeAccount();
    void accountMaybeChanged();
    void observeVPN();
    void observeMessages();
    void updateConnection();
    void openAbout();
    void presentUpdateNotice(const AboutModel::UpdateNotice& notice);
    void showMainWindow();

    SettingsFeature& feature_;
    QPointer<ShellState> shell_;
    AccountShellBridge& account_;
    VPNShellBridge* vpn_;
    XcbHotkeyRegistrar* registrar_ = nullptr;
    Sleeper& sleeper_;
    Options options_;
    WindowActions window_;
    ExternalLinkPolicy links_;
    LaunchAutoConnect autoConnect_;
    MainWindowClosing* closing_;
    PNGSaveDialog* pngSave_;
    bool wired_ = false;
    std::optional<std::string> currentAccountId_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
