// qiv-browser: the application's entry and its two scenes, the main window
// and the tray item (or, where no tray shows it, the title bar's menu button).

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"
#include "CoreKit/QSettingsKeyValueStore.h"
#include "DataKit/Environment/AppBundle.h"
#include "QivBrowser/App/AccountShellBridge.h"
#include "QivBrowser/App/AppContainer.h"
#include "QivBrowser/App/VPNShellBridge.h"
#include "AccountFeature/SessionConnectionGate.h"
#include "ShellFeature/Commands/ShellWindowID.h"
#include "ShellFeature/Presenter/MainWindowPresenter.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/MenuBar/MenuBarItem.h"
#include "ShellFeature/Views/MenuBar/TrayHostProbe.h"
#include "ShellFeature/Views/Menus/ShellCommands.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace qiv;

namespace {

// The user's settings beside app.ini.
QString settingsFile(const AppBundle& bundle) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
                           QString::fromStdString(bundle.identifier.value_or(AppEnvironment::defaultBundleIdentifier));
    QDir().mkpath(folder);
    return folder + QStringLiteral("/settings.ini");
}

// A development build may talk to a tunnel program run by hand (`qiv-tunnel --run-dir`).
AppServicesFactory::Options serviceOptions(Clock& clock, Sleeper& sleeper) {
    AppServicesFactory::Options options{.clock = &clock, .sleeper = &sleeper};
    if (AppServicesFactory::developmentBuild) {
        if (const QString folder = qEnvironmentVariable("QIV_TUNNEL_RUN_DIR"); !folder.isEmpty()) {
            options.tunnelRunFolder = folder.toStdString();
        }
        if (const QString program = qEnvironmentVariable("QIV_TUNNEL_PROGRAM"); !program.isEmpty()) {
            options.tunnelProgram = program.toStdString();
        }
    }
    options.installPrefix = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath().toStdString();
    return options;
}

// Closing the main window hides it while a tray keeps the application
// reachable; without one it quits, so no invisible process is left behind.
class CloseToQuit final : public QObject {
public:
    CloseToQuit(std::function<bool()> hasTray, std::function<void()> quit, QObject* parent)
        : QObject(parent), hasTray_(std::move(hasTray)), quit_(std::move(quit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || hasTray_()) return QObject::eventFilter(watched, event);
        event->ignore();
        quit_();
        return true;
    }

private:
    std::function<bool()> hasTray_;
    std::function<void()> quit_;
};

// One line at the main window's first painted frame, with the monotonic
// clock's reading, which the start-up bench reads (bench/StartupBench.cpp).
// Any of its widgets counts: opaque children leave the window itself unpainted.
class FirstFrameLog final : public QObject {
public:
    explicit FirstFrameLog(QWidget& window) : QObject(&window), window_(&window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
        if (widget && widget->window() == window_) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The frame is on the screen once this paint returns and the backing store is flushed.
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                qCInfo(Log::ui()).noquote()
                    << QStringLiteral("首帧已绘制，单调时钟 %1 ns")
                           .arg(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qiv-browser"));
    QApplication::setApplicationDisplayName(QStringLiteral("Qiv浏览器"));
    QGuiApplication::setDesktopFileName(QStringLiteral("qiv-browser"));
    // The design is drawn for a light window whatever the desktop's theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    // The tray keeps the application (and its tunnel) alive behind a closed window.
    QApplication::setQuitOnLastWindowClosed(false);

    SystemClock clock;
    TimerSleeper sleeper;
    const AppBundle bundle = AppBundle::main();
    QSettingsKeyValueStore settings(settingsFile(bundle));
    std::unique_ptr<AppContainer> container;
    try {
        container = std::make_unique<AppContainer>(
            settings, bundle, AppContainer::Options{.services = serviceOptions(clock, sleeper), .notifications = {}});
    } catch (const AppStartError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    ShellState& shell = container->shell();

    // The main window.
    QWidget window;
    window.setObjectName(QString::fromLatin1(ShellWindowID::main));
    window.setWindowTitle(QStringLiteral("Qiv浏览器"));
    window.setMinimumSize(MainShellView::minimumWindowSize);
    window.resize(1280, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new MainShellView(shell, container->appVersion(), container->pageBuilder(), &window);
    layout->addWidget(root);

    MainWindowPresenter presenter(
        [&window] { return window.isVisible() && !window.isMinimized(); },
        [&window] {
            window.raise();
            window.activateWindow();
        });
    presenter.registerOpener([&window] {
        if (window.isMinimized()) window.showNormal();
        window.show();
    });
    if (VPNShellBridge* vpn = container->vpn()) vpn->setPresenter(&presenter);

    // One quit for every path; a second request while one runs does nothing.
    bool quitting = false;
    std::function<void()> quit = [&] {
        if (quitting) return;
        quitting = true;
        spawn([&]() -> QCoro::Task<void> {
            try {
                co_await container->prepareTermination();
            } catch (const std::exception& error) {
                qCWarning(Log::app()) << "quit refused:" << error.what();
                quitting = false;
                QMessageBox::warning(&window, QStringLiteral("暂时无法退出"),
                                     QStringLiteral("VPN 断开尚未确认，请重试。"));
                co_return;
            }
            QCoreApplication::quit();
        });
    };

    ShellCommands commands(shell, window,
                           ShellCommands::Application{
                               .hide = [&window] { window.hide(); },
                               .quit = quit,
                               .showMainWindow = [&presenter] { presenter.show(); },
                               .keyWindow = [] { return QApplication::activeWindow(); },
                           });

    // The tray item; without a tray, the title bar's menu button and a closed window quits.
    MenuBarPanelActions actions{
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
        .quit = quit,
        .toggleConnection = [&container] { container->connectionGate().perform(ShellCommand::ToggleConnection); },
    };
    MenuBarItem tray(
        actions,
        [&container] {
            std::optional<MenuBarConnectionSummary> summary;
            if (VPNShellBridge* vpn = container->vpn()) summary = vpn->model().menuBarSummary();
            return MenuBarPanelView::Content::make(container->menuBarStatus(), summary, std::nullopt);
        },
        MenuBarItem::Options{.hostExists = [] { return TrayHostProbe::any(); }, .sleeper = &sleeper});
    tray.setStatus(container->menuBarStatus());
    QObject::connect(container.get(), &AppContainer::menuBarStatusChanged, &tray, &MenuBarItem::setStatus);
    QObject::connect(&tray, &MenuBarItem::trayDecided, root, [root, &commands](bool hasTray) {
        if (!hasTray) root->titleBar()->setCommandMenu(commands.compactMenu());
    });
    tray.start();
    window.installEventFilter(new CloseToQuit([&tray] { return tray.hasTray(); }, quit, &window));

    new FirstFrameLog(window);
    presenter.checkAtLaunch();
    return app.exec();
}
