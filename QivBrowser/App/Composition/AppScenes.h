#pragma once

#include "CoreKit/Async/Clock.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenuBar;

namespace qiv {

class AppContainer;
class AppDelegate;
class MainShellView;
class MainWindow;
class TrayItem;
class ShellCommands;
class SingleInstanceGuard;

// The application's two scenes over its container: the main window showing
// the shell's view, and the tray item. It builds the main window and hands it
// to the delegate's chrome and presenter; the application's commands (menus
// and shortcuts) on it and on every incognito window, their menus in the
// desktop's own menu bar where it exports applications' menus, else behind
// the title bar's menu button; hiding (every window of ours hidden with a
// tray, minimised without, brought back with the main window); the tray item, its panel's
// actions and its status; and the delegate's hooks: quitting through the
// container's preparation, whether a tray shows the item, and a second
// launch's reopen. start() then begins what waits on the event loop: the
// tray's wait for a host, the quit signals and the launch check, which shows
// the main window.
//
// One per process, built on the main thread once the container is. The
// container, the delegate, the sleeper and the single-instance guard must
// outlive it.
class AppScenes final : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Times the tray's wait for a host; required.
        Sleeper* sleeper = nullptr;
        // Whether a tray host is there now; empty: the desktop's (TrayHostProbe).
        std::function<bool()> trayHostExists;
        // Its raise requests bring the main window back; may be absent.
        SingleInstanceGuard* instance = nullptr;
    };

    AppScenes(AppContainer& container, AppDelegate& delegate, Options options, QObject* parent = nullptr);
    ~AppScenes() override;

    // The tray's wait for a host, the quit signals, the launch check (on a
    // later turn of the event loop) and the first frame's log line; once.
    void start();

    MainWindow& window() const { return *window_; }
    MainShellView& shellView() const { return *shellView_; }
    ShellCommands& commands() const { return *commands_; }
    TrayItem& tray() const { return *tray_; }
    // The desktop's own menu bar showing the menus, or nullptr where the title bar's button does.
    QMenuBar* menuBar() const { return menuBar_; }

private:
    void buildMainWindow(SingleInstanceGuard* instance);
    void buildCommands();
    void buildTray(Sleeper& sleeper, std::function<bool()> hostExists);
    void hideWindows();
    void showHiddenWindows();
    void showCloseHint(std::function<void()> quitInstead);
    // The main window was just shown: the unanswered close hint comes up in
    // front of it and takes the keyboard once the window is on the screen.
    void closeHintFollows(bool windowWasOnScreen);

    AppContainer& container_;
    AppDelegate& delegate_;
    // In this order, so that each goes before what it uses: the commands'
    // actions live on the window.
    std::unique_ptr<MainWindow> window_;
    MainShellView* shellView_ = nullptr;
    std::unique_ptr<ShellCommands> commands_;
    std::unique_ptr<TrayItem> tray_;
    QMenuBar* menuBar_ = nullptr;  // the window's child
    // What hiding took from the screen, given back by the presenter's opener.
    std::vector<QPointer<QWidget>> hiddenWindows_;
    // The close hint until it is answered.
    QPointer<QWidget> closeHint_;
    // Waits for the main window to be on the screen again, then brings the hint forward.
    QPointer<QObject> closeHintWatch_;
    bool started_ = false;
};

}  // namespace qiv
