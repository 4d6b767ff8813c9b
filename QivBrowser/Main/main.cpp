// qiv-browser: the application's entry. The container and its two scenes
// (QivBrowser/App/Composition/AppScenes.h) are built here, in the application object.

#include "BrowserFeature/WebEngine/Storage/WebEngineStorage.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/IdleTurn.h"
#include "CoreKit/Log.h"
#include "CoreKit/QSettingsKeyValueStore.h"
#include "DataKit/Environment/AppBundle.h"
#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/Composition/AppScenes.h"
#include "QivBrowser/App/EngineSeam/DeferredBrowserEngine.h"
#include "QivBrowser/App/Services/AppServicesFactory.h"
#include "QivBrowser/Lifecycle/AppDelegate.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"
#include "QivBrowser/Main/WebEngineLoader.h"
#include "TunnelSupport/Service/TunnelProgramIdentifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

using namespace qiv;

namespace {

// The profile's own folder: the user's settings, beside app.ini.
QString profileFolder(const AppBundle& bundle) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QString::fromStdString(bundle.identifier.value_or(AppEnvironment::defaultBundleIdentifier));
}

QString settingsFile(const AppBundle& bundle) {
    const QString folder = profileFolder(bundle);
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

// Runs what is queued, deferred deletes included, and what that queues in
// turn, a bounded number of rounds.
void settlePostedEvents() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The engine's graphics set-up reports a screenful at info level on every
    // start; its warnings stay. QT_LOGGING_RULES still overrides this.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qiv-browser"));
    QApplication::setApplicationDisplayName(MainWindow::title());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qiv/icons/qiv-browser.svg")));
    SystemClock clock;
    TimerSleeper sleeper;
    // The web engine is a module loaded when the browser first needs a page,
    // or once the browser has started after the first frame and the loop has
    // caught up; then, on an idle turn of its own, the main window is readied
    // for its drawing, so that a page asked for later finds both ready. One
    // that is missing or cannot be loaded leaves the browser saying so in its
    // pages; the rest of the application runs as usual.
    const std::filesystem::path engineModule = WebEngineLoader::locate();
    if (std::error_code error; !std::filesystem::exists(engineModule, error)) {
        qCWarning(Log::ui()).noquote()
            << QStringLiteral("找不到网页引擎模块 %1").arg(QString::fromStdString(engineModule.string()));
    }

    AppBundle bundle = AppBundle::main();
    // One application per user and profile: a second launch raises the first
    // and ends, or says it cannot and ends; it never runs beside it.
    SingleInstanceGuard instance(
        SingleInstanceGuard::Options{.profileFolder = profileFolder(bundle), .sleeper = &sleeper});
    if (const std::optional<int> status = SingleInstanceGuard::endOfLaunch(QCoro::waitFor(instance.claim()))) {
        return *status;
    }

    AppDelegate delegate;
    delegate.willFinishLaunching();
    // The provider the VPN configurations name: this project's tunnel program.
    bundle.info[AppServicesFactory::providerKey] = QString::fromLatin1(tunnelProgramIdentifier);
    QSettingsKeyValueStore settings(settingsFile(bundle));
    // What the engine's pieces did as they were made, done without the engine,
    // which loads later or not at all: what earlier runs left goes now.
    WebEngineStorageFolders::standard().sweepLeftovers();
    WebEngineDownloadStaging::removePreviousRuns(WebEngineDownloadStaging::standardRoot());
    // Readied for the engine's drawing in idle time once the engine's code
    // is in, so that the first page does not wait for it.
    QPointer<MainWindow> mainWindow;
    std::unique_ptr<AppContainer> container;
    try {
        container = std::make_unique<AppContainer>(
            settings, bundle,
            AppContainer::Options{
                .services = serviceOptions(clock, sleeper),
                .notifications = {},
                .browserEngine = DeferredBrowserEngine::maker(
                    [&clock, &sleeper, engineModule] { return WebEngineLoader::load(engineModule, clock, sleeper); },
                    [&app](std::function<void()> step) { runWhenIdle(app, std::move(step)); },
                    [&mainWindow] {
                        if (mainWindow) mainWindow->engineSurface().readyNow();
                    }),
                .browserAfterFirstFrame = true});
    } catch (const AppStartError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    auto scenes = std::make_unique<AppScenes>(*container, delegate,
                                              AppScenes::Options{.sleeper = &sleeper, .instance = &instance});
    mainWindow = &scenes->window();
    scenes->start();
    const int status = app.exec();
    // Whatever ended the loop (a quit, a signal, the session's logout),
    // every window and its pieces go while the application object still
    // runs events: what they leave queued (a deferred delete, a spawned
    // task) is run or dropped here, not in the application object's
    // destructor, which deletes queued events under a lock that anything
    // they let go of and that posts would wait on.
    settlePostedEvents();
    scenes.reset();
    settlePostedEvents();
    container.reset();
    settlePostedEvents();
    return status;
}
