// qiv-browser: the application's entry and its two scenes, the main window
// and the tray item (or, where no tray shows it, the title bar's menu button).

#include "AccountFeature/SessionConnectionGate.h"
#include "BrowserFeature/WebEngine/WebEngineSchemes.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Log.h"
#include "CoreKit/QSettingsKeyValueStore.h"
#include "DataKit/Environment/AppBundle.h"
#include "QivBrowser/App/AppContainer.h"
#include "QivBrowser/App/AppServicesFactory.h"
#include "QivBrowser/App/VPNShellBridge.h"
#include "QivBrowser/Engine/WebBrowserEngine.h"
#include "QivBrowser/Lifecycle/AppDelegate.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/MenuBar/MenuBarItem.h"
#include "ShellFeature/Views/MenuBar/TrayHostProbe.h"
#include "ShellFeature/Views/Menus/ShellCommands.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"
#include "TunnelSupport/Service/TunnelProgramIdentifier.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>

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
    options.installPrefix =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath().toStdString();
    return options;
}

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
    // The engine's graphics set-up reports a screenful at info level on every
    // start; its warnings stay. QT_LOGGING_RULES still overrides this.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The engine learns the browser's own schemes before it can start.
    registerWebEngineSchemes();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qiv-browser"));
    QApplication::setApplicationDisplayName(MainWindow::title());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qiv/icons/qiv-browser.svg")));
    SystemClock clock;
    TimerSleeper sleeper;

    // One application per user: a second launch raises the first and ends.
    SingleInstanceGuard instance(SingleInstanceGuard::Options{.sleeper = &sleeper});
    switch (QCoro::waitFor(instance.claim())) {
        case SingleInstanceGuard::Claim::Primary: break;
        case SingleInstanceGuard::Claim::HandedOver: return 0;
        case SingleInstanceGuard::Claim::Failed:
            std::fprintf(stderr, "%s\n", "Qiv浏览器已在运行，但没有响应");
            return 1;
    }

    AppDelegate delegate;
    delegate.willFinishLaunching();
    AppBundle bundle = AppBundle::main();
    // The provider the VPN configurations name: this project's tunnel program.
    bundle.info[AppServicesFactory::providerKey] = QString::fromLatin1(tunnelProgramIdentifier);
    QSettingsKeyValueStore settings(settingsFile(bundle));
    std::unique_ptr<AppContainer> container;
    try {
        container = std::make_unique<AppContainer>(
            settings, bundle, AppContainer::Options{.services = serviceOptions(clock, sleeper),
                                  .notifications = {},
                                  .browserEngine = WebBrowserEngine::maker(clock, sleeper)});
    } catch (const AppStartError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    ShellState& shell = container->shell();
    MainWindowPresenter& presenter = delegate.windowPresenter();

    // The main window over the shell.
    MainWindow window;
    auto* root = new MainShellView(shell, container->appVersion(), container->pageBuilder());
    window.setContent(root);
    delegate.adoptMainWindow(window);
    presenter.registerOpener([&window] {
        if (window.isMinimized()) window.showNormal();
        window.show();
    });
    if (VPNShellBridge* vpn = container->vpn()) vpn->setPresenter(&presenter);
    // Quitting waits for the tunnel to be down and confirmed.
    delegate.setPrepareTermination([&container] { return container->prepareTermination(); });
    QObject::connect(&instance, &SingleInstanceGuard::raiseRequested, &delegate, &AppDelegate::reopen);

    ShellCommands commands(shell, window,
                           ShellCommands::Application{
                               .hide = [&window] { window.hide(); },
                               .quit = [&delegate] { delegate.requestQuit(); },
                               .showMainWindow = [&presenter] { presenter.show(); },
                               .keyWindow = [] { return QApplication::activeWindow(); },
                           });
    // The incognito windows take the same keys; the bridge acts on them while one is key.
    container->setIncognitoWindowCommands(
        [commands = QPointer<ShellCommands>(&commands)](QWidget& incognito) {
            if (commands) commands->addTo(incognito);
        });

    // The tray item; without a tray, the title bar's menu button, and closing the window quits.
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
        .quit = [&delegate] { delegate.requestQuit(); },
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
    delegate.setTrayProbe([&tray] { return tray.hasTray(); });
    tray.start();

    new FirstFrameLog(window);
    delegate.listenForQuitRequests();
    delegate.didFinishLaunching();
    return app.exec();
}
