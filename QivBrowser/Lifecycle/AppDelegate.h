#pragma once

#include "QivBrowser/Lifecycle/MainWindowChrome.h"
#include "QivBrowser/Lifecycle/QuitCoordinator.h"
#include "ShellFeature/Presenter/MainWindowPresenter.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace qiv {

class MainWindow;
class QuitSignalSource;
class QtStockTexts;
class InWindowFocusReturn;
class WindowFocusReturn;

// The application's answers to launch, reopen and quitting. It owns the main
// window's chrome and presenter, which the scenes and the bridges share; sets
// the application-wide options before any window exists; checks the main
// window once the launch is done; and sends every quit path through its one
// QuitCoordinator: the menu and Ctrl+Q and the tray panel (through
// requestQuit), SIGTERM and SIGINT, the desktop's logout, and closing the main
// window while no tray shows our item (with one, closing hides the window).
// A reopen (a tray click or a second launch) brings the main window forward.
// One per process, main thread.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Ends the event loop; by default QCoreApplication::quit.
        std::function<void()> terminate;
        // Shows a refusal and returns once it is dismissed; by default a modal message box.
        std::function<void(const QString& title, const QString& text)> alert;
        // Whether a tray shows our item; by default none does.
        std::function<bool()> hasTray;
    };

    explicit AppDelegate(Options options = {}, QObject* parent = nullptr);
    ~AppDelegate() override;

    MainWindowChrome& chrome() { return *chrome_; }
    MainWindowPresenter& windowPresenter() { return presenter_; }
    QuitCoordinator& quitCoordinator() { return *coordinator_; }

    // The quit hook (the tunnel down and confirmed, background work stopped),
    // replacing one installed before.
    void setPrepareTermination(QuitCoordinator::Hook hook);
    void setTrayProbe(std::function<bool()> hasTray);
    // Decides what closing the main window does, in place of the default
    // below; empty restores the default.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    bool hasTray() const { return options_.hasTray && options_.hasTray(); }

    // Before the first window: the Fusion style with its light palette whatever
    // the desktop's theme, the desktop file's name, Chinese for Qt's own
    // texts (QtStockTexts), no quitting when the last window closes, and the
    // keyboard handed back when a separate window closes (WindowFocusReturn).
    // Needs the QApplication.
    void willFinishLaunching();
    // Once the windows are wired: the presenter's launch check, on a later turn
    // of the event loop (it waits for an opener when none is registered yet).
    void didFinishLaunching();
    // SIGTERM, SIGINT and the desktop's logout become quit requests.
    void listenForQuitRequests();

    // The main window: the chrome adopts it, and closing it comes here.
    void adoptMainWindow(MainWindow& window);

    // The one way to quit.
    QuitCoordinator::Reply requestQuit();
    // A tray click or a second launch.
    void reopen();
    // The main window asks to close: the close handler's, else hidden while
    // a tray shows our item, else a quit.
    void mainWindowCloseRequested();

private:
    Options options_;
    std::unique_ptr<MainWindowChrome> chrome_;
    MainWindowPresenter presenter_;
    std::unique_ptr<QuitCoordinator> coordinator_;
    std::unique_ptr<QuitSignalSource> signals_;
    std::unique_ptr<QtStockTexts> stockTexts_;
    std::unique_ptr<WindowFocusReturn> focusReturn_;
    std::unique_ptr<InWindowFocusReturn> inWindowFocusReturn_;
    bool listening_ = false;
    std::function<void()> closeHandler_;
};

}  // namespace qiv
