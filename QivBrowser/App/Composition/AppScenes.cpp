#include "QivBrowser/App/Composition/AppScenes.h"

#include "AccountFeature/Session/SessionConnectionGate.h"
#include "CoreKit/Log.h"
#include "QivBrowser/App/Bridges/MainWindowClosing.h"
#include "QivBrowser/App/Bridges/SettingsShellBridge.h"
#include "QivBrowser/App/Bridges/VPNShellBridge.h"
#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/Lifecycle/AppDelegate.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/System/TrayHostProbe.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/Menus/ShellCommands.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"
#include "ShellFeature/Views/Tray/TrayItem.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace qiv {

namespace {

// One line at the main window's first painted frame, with the monotonic
// clock's reading, which the start-up bench reads (bench/StartupBench.cpp).
// Any of its widgets counts: opaque children leave the window itself unpainted.
class FirstFrameLog final : public QObject {
public:
    FirstFrameLog(QWidget& window, std::function<void()> shown)
        : QObject(&window), window_(&window), shown_(std::move(shown)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
        if (widget && widget->window() == window_) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The frame is on the screen once this paint returns and the backing store is flushed.
            QTimer::singleShot(0, this, [this] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                qCInfo(Log::ui()).noquote()
                    << QStringLiteral("首帧已绘制，单调时钟 %1 ns")
                           .arg(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
                if (shown_) shown_();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    std::function<void()> shown_;
};

// Runs `then` on the turn after `window` is next exposed: its native window
// is mapped by then and its own activation, which Qt asks for at the map,
// went out before anything `then` asks.
class OnceExposed final : public QObject {
public:
    OnceExposed(QWindow& window, QObject& context, std::function<void()> then)
        : QObject(&context), window_(&window), then_(std::move(then)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> then = std::move(then_);
                deleteLater();
                if (then) then();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWindow> window_;
    std::function<void()> then_;
};

}  // namespace

AppScenes::AppScenes(AppContainer& container, AppDelegate& delegate, Options options, QObject* parent)
    : QObject(parent), container_(container), delegate_(delegate) {
    if (options.sleeper == nullptr) throw std::invalid_argument("AppScenes: no sleeper for the tray");
    if (!options.trayHostExists) options.trayHostExists = [] { return TrayHostProbe::any(); };
    buildMainWindow(options.instance);
    buildCommands();
    buildTray(*options.sleeper, std::move(options.trayHostExists));
}

AppScenes::~AppScenes() {
    // The delegate outlives the scenes: nothing it keeps may reach them afterwards.
    delegate_.setTrayProbe({});
    delegate_.setCloseHandler({});
    container_.settings().setWindowActions({});
    tray_.reset();
    commands_.reset();
    window_.reset();
}

void AppScenes::buildMainWindow(SingleInstanceGuard* instance) {
    MainWindowPresenter& presenter = delegate_.windowPresenter();
    window_ = std::make_unique<MainWindow>();
    shellView_ = new MainShellView(container_.shell(), container_.appVersion(), container_.pageBuilder());
    window_->setContent(shellView_);
    delegate_.adoptMainWindow(*window_);
    presenter.registerOpener([scenes = QPointer<AppScenes>(this), window = QPointer<MainWindow>(window_.get())] {
        if (!window) return;
        const bool wasOnScreen = window->isVisible() && !window->isMinimized();
        // What hiding took goes back with the main window, which comes last so that it is in front.
        if (scenes) scenes->showHiddenWindows();
        if (window->isMinimized()) window->showNormal();
        window->show();
        if (scenes) scenes->closeHintFollows(wasOnScreen);
    });
    if (VPNShellBridge* vpn = container_.vpn()) vpn->setPresenter(&presenter);
    // Quitting waits for the tunnel to be down and confirmed.
    delegate_.setPrepareTermination([&container = container_] { return container.prepareTermination(); });
    if (instance) connect(instance, &SingleInstanceGuard::raiseRequested, &delegate_, &AppDelegate::reopen);
    // Closing the main window follows the settings' choice.
    AppDelegate& delegate = delegate_;
    SettingsShellBridge& settings = container_.settings();
    settings.setWindowActions({
        .hasTray = [&delegate] { return delegate.hasTray(); },
        .hideMainWindow =
            [window = QPointer<MainWindow>(window_.get())] {
                if (window) window->hide();
            },
        .quit = [&delegate] { delegate.requestQuit(); },
        .terminating =
            [&delegate] { return delegate.quitCoordinator().isPending() || delegate.quitCoordinator().isConfirmed(); },
        .showCloseHint =
            [scenes = QPointer<AppScenes>(this)](std::function<void()> quitInstead) {
                if (scenes) scenes->showCloseHint(std::move(quitInstead));
            },
        .showMainWindow = [&presenter] { presenter.show(); },
        .showUpdateNotice = {},
        .hideApplication =
            [scenes = QPointer<AppScenes>(this)] {
                if (scenes) scenes->hideWindows();
            },
        .mainWindowFrontmost =
            [window = QPointer<MainWindow>(window_.get())] {
                return window && QGuiApplication::applicationState() == Qt::ApplicationActive && window->isVisible() &&
                       !window->isMinimized();
            },
    });
    delegate_.setCloseHandler([&settings] { settings.closing().mainWindowClosed(); });
}

void AppScenes::buildCommands() {
    MainWindowPresenter& presenter = delegate_.windowPresenter();
    AppDelegate& delegate = delegate_;
    commands_ = std::make_unique<ShellCommands>(container_.shell(), *window_,
                                                ShellCommands::Application{
                                                    .hide = [this] { hideWindows(); },
                                                    .quit = [&delegate] { delegate.requestQuit(); },
                                                    .showMainWindow = [&presenter] { presenter.show(); },
                                                    .keyWindow = [] { return QApplication::activeWindow(); },
                                                });
    // The incognito windows take the same keys; the bridge acts on them while one is key.
    container_.setIncognitoWindowCommands([commands = QPointer<ShellCommands>(commands_.get())](QWidget& incognito) {
        if (commands) commands->addTo(incognito);
    });
    // A desktop that shows applications' menus in a bar of its own gets them
    // there; everywhere else, tray or not, the title bar's button carries them.
    menuBar_ = commands_->exportMenuBar(*window_);
    if (!menuBar_) shellView_->titleBar()->setCommandMenu(commands_->compactMenu());
}

void AppScenes::hideWindows() {
    // Without a tray nothing would bring a hidden window back: minimised, the desktop's task bar does.
    const bool tray = tray_ && tray_->hasTray();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (!top->isVisible() || (type != Qt::Window && type != Qt::Dialog)) continue;
        // Windows the window manager does not manage are no application windows: the tray's own icon is one.
        if (top->windowFlags().testFlag(Qt::BypassWindowManagerHint)) continue;
        if (tray) {
            hiddenWindows_.emplace_back(top);
            top->hide();
        } else if (type == Qt::Window) {
            top->showMinimized();
        }
    }
}

void AppScenes::showHiddenWindows() {
    std::vector<QPointer<QWidget>> hidden;
    hidden.swap(hiddenWindows_);
    for (const QPointer<QWidget>& window : hidden) {
        // The close hint follows the main window (closeHintFollows).
        if (window && window != window_.get() && window != closeHint_) window->show();
    }
}

void AppScenes::showCloseHint(std::function<void()> quitInstead) {
    // Over the main window, which it names: the window manager then keeps it in front of that window.
    auto* hint = qobject_cast<QMessageBox*>(MainWindowClosing::showCloseHintBox(std::move(quitInstead), window_.get()));
    closeHint_ = hint;
    if (!hint) return;
    // Answered while the main window is back, it gives that window the
    // keyboard: the focus would otherwise go to the root window on a bare X
    // server, and the hint was opened while no window of ours was active.
    connect(hint, &QMessageBox::buttonClicked, this, [this] {
        if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
        QTimer::singleShot(0, this, [window = QPointer<MainWindow>(window_.get())] {
            if (!window || !window->isVisible() || window->isMinimized()) return;
            QWidget* active = QApplication::activeWindow();
            if (active && active != window && active->isVisible()) return;
            window->activateWindow();
        });
    });
}

void AppScenes::closeHintFollows(bool windowWasOnScreen) {
    const QPointer<QWidget> hint = closeHint_;
    if (!hint) return;
    const auto bringForward = [hint, window = QPointer<MainWindow>(window_.get())] {
        if (!hint || !window || !window->isVisible()) return;
        hint->show();
        // Its safe answer takes the keys again: activated by the desktop
        // while hidden, Qt had moved the focus on to the next button, which
        // quits.
        if (auto* box = qobject_cast<QMessageBox*>(hint.data()); box && box->defaultButton())
            box->defaultButton()->setFocus(Qt::ActiveWindowFocusReason);
        hint->raise();
        hint->activateWindow();
    };
    QWindow* handle = window_->windowHandle();
    if (windowWasOnScreen && handle && handle->isExposed()) {
        // After the presenter's own raise and activation of the main window.
        QTimer::singleShot(0, hint, bringForward);
        return;
    }
    if (!handle) return;
    // Mapped again over the mapped main window, the window manager takes it
    // as that window's own and stacks it above; until then it is not left
    // behind the window coming up.
    hint->hide();
    delete closeHintWatch_.data();
    closeHintWatch_ = new OnceExposed(*handle, *hint, bringForward);
}

void AppScenes::buildTray(Sleeper& sleeper, std::function<bool()> hostExists) {
    ShellState& shell = container_.shell();
    MainWindowPresenter& presenter = delegate_.windowPresenter();
    AppDelegate& delegate = delegate_;
    AppContainer& container = container_;
    // The tray item; without a tray, closing the window quits.
    TrayPanelActions actions{
        .showMainWindow = [&presenter] { presenter.show(); },
        .open =
            [&shell, &presenter](DesignFrame frame) {
                shell.open(frame);
                presenter.show();
            },
        .newTab =
            [&shell, &presenter] {
                shell.select(SidebarDestination::Browser);
                presenter.show();
                shell.focusSearch();
            },
        .quit = [&delegate] { delegate.requestQuit(); },
        .toggleConnection = [&container] { container.connectionGate().perform(ShellCommand::ToggleConnection); },
    };
    tray_ = std::make_unique<TrayItem>(
        actions,
        [&container] {
            std::optional<TrayConnectionSummary> summary;
            if (VPNShellBridge* vpn = container.vpn()) summary = vpn->model().traySummary();
            return TrayPanelView::Content::make(container.trayStatus(), summary,
                                                container.registeredShowMainWindowShortcut());
        },
        TrayItem::Options{.hostExists = std::move(hostExists), .sleeper = &sleeper});
    tray_->setStatus(container_.trayStatus());
    connect(&container_, &AppContainer::trayStatusChanged, tray_.get(), &TrayItem::setStatus);
    delegate_.setTrayProbe([tray = QPointer<TrayItem>(tray_.get())] { return tray && tray->hasTray(); });
    // The settings say what closing will do, and follow a tray that comes or goes.
    SettingsModel& settings = container_.settingsFeature().settings();
    // So does the VPN guide's step about the tray.
    QPointer<VPNShellBridge> vpn(container_.vpn());
    const auto follow = [&settings, vpn](bool shown) {
        settings.setTrayShown(shown);
        if (vpn) vpn->model().connection().setTrayShown(shown);
    };
    follow(tray_->hasTray());
    connect(tray_.get(), &TrayItem::trayDecided, &settings, follow);
    connect(tray_.get(), &TrayItem::trayChanged, &settings, follow);
}

void AppScenes::start() {
    if (started_) return;
    started_ = true;
    tray_->start();
    // What waits for the first frame (the browser's engine) starts right after it.
    new FirstFrameLog(*window_, [container = QPointer<AppContainer>(&container_)] {
        if (container) container->firstFrameShown();
    });
    delegate_.listenForQuitRequests();
    delegate_.didFinishLaunching();
}

}  // namespace qiv
