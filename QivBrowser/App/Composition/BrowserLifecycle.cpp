#include "QivBrowser/App/Composition/BrowserLifecycle.h"

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Preferences/KeyValueBrowserPreferencesStore.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "BrowserFeature/Stores/BrowserStoreNotice.h"
#include "BrowserFeature/Stores/FileBrowserDownloadStore.h"
#include "BrowserFeature/Stores/FileBrowserLibraryStore.h"
#include "BrowserFeature/Stores/FileBrowserTabRepository.h"
#include "BrowserFeature/System/BrowserExternalApp.h"
#include "BrowserFeature/System/SystemDownloadFileSystem.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"
#include "CoreKit/Async/RunInBackground.h"
#include "CoreKit/Desktop/KernelMemoryPressureSource.h"
#include "CoreKit/Log.h"
#include "QivBrowser/App/Bridges/BrowserShellBridge.h"
#include "QivBrowser/Lifecycle/EngineDrawingSurface.h"
#include "QivBrowser/Lifecycle/WindowFrame.h"
#include "ShellFeature/State/ShellState.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <stdexcept>
#include <utility>

namespace qiv {

namespace {

// Holds the incognito pages' factory until the release and the session are both gone.
QCoro::Task<void> releaseIncognitoPages(std::shared_ptr<BrowserWebPageFactory> pages,
                                        std::function<QCoro::Task<void>()> release) {
    if (release) co_await release();
    (void)pages;
}

}  // namespace

BrowserLifecycle::BrowserLifecycle(Options options, ShellState& shell, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    if (!options_.engine) throw std::invalid_argument("AppContainer: no browser engine maker");
    const Clock& clock = *options_.clock;
    folder_ = BrowserStorageLocation::directory(options_.identifier);
    libraryStore_ = std::make_unique<FileBrowserLibraryStore>(folder_);
    BrowserConfiguration configuration(AppConfig{}, tabLimit, BrowserConfiguration::defaultMaxLiveWebViews());
    tabRepository_ = std::make_unique<FileBrowserTabRepository>(folder_, tabLimit, &clock);
    // Both stores are read off the main thread (loadStores).
    library_ = std::make_unique<BrowserLibrary>(*libraryStore_, BrowserLibrary::DeferredLoad{});
    downloadStore_ = std::make_unique<FileBrowserDownloadStore>(folder_);
    downloadFiles_ = std::make_unique<SystemDownloadFileSystem>();
    downloads_ = std::make_unique<BrowserDownloadCenter>(downloadStore_.get(), *downloadFiles_, clock,
                                                         BrowserDownloadCenter::DeferredLoad{});
    engine_ = options_.engine(*downloads_, *downloadFiles_);
    if (!engine_.pages) throw std::invalid_argument("AppContainer: the browser engine made no page factory");
    downloads_->setDriver(engine_.driver);
    preferences_ = std::make_unique<KeyValueBrowserPreferencesStore>(*options_.settings);
    session_ = std::make_unique<BrowserSession>(
        std::move(configuration), *library_, tabRepository_.get(), *engine_.pages, clock, *options_.sleeper,
        BrowserSession::MakeID{}, options_.openExternally,
        [](const QUrl& url) { return BrowserExternalApp::displayName(url); }, BrowserSession::defaultSaveDelay,
        BrowserScope::Normal, engine_.websiteData.get(), preferences_.get(), downloads_.get());
    if (!engine_.incognitoPages)
        throw std::invalid_argument("AppContainer: the browser engine makes no incognito pages");
    BrowserShellBridge::Incognito incognito{.makeSession = [this] { return makeIncognitoSession(); },
                                            .releaseHelpers = engine_.releaseIncognitoHelpers};
    bridge_ = new BrowserShellBridge(*session_, *downloads_, clock, *options_.sleeper, std::move(incognito), this);
    // The incognito window wears the application's frame and takes its keys, as the main window does.
    bridge_->incognito().setDressWindow([this](QWidget& window) {
        WindowFrame::dress(window);
        if (incognitoCommands_) incognitoCommands_(window);
        // Made once the engine's code is in: readied for its drawing before
        // it shows, so that its first page's view joins it in place.
        (new EngineDrawingSurface(window, {}, BrowserStrings::incognitoWindowTitle()))->readyAsMade();
    });
    shell.setBrowser(bridge_);
}

BrowserLifecycle::~BrowserLifecycle() {
    lifetime_.end();
    endBridge();
    // The session before the engine's pieces it uses, those before the centre.
    endSession();
    engine_ = {};
}

void BrowserLifecycle::endBridge() {
    delete std::exchange(bridge_, nullptr);
}

void BrowserLifecycle::endSession() {
    session_.reset();
}

void BrowserLifecycle::loadStores(UserNotificationPoster& poster) {
    poster_ = &poster;
    storesLoad_ = spawn(
        [this, libraryFile = libraryStore_->url(), downloadsFile = downloadStore_->url()]() -> QCoro::Task<void> {
            const auto alive = lifetime_.watch();
            // The workers touch the files only, so they may outlive this.
            auto library =
                co_await runInBackground([libraryFile] { return FileBrowserLibraryStore::read(libraryFile); });
            if (!alive) co_return;
            libraryStore_->adopt(library);
            library_->finishLoading(std::move(library.value), options_.clock->now());
            auto downloads =
                co_await runInBackground([downloadsFile] { return FileBrowserDownloadStore::read(downloadsFile); });
            if (!alive) co_return;
            downloadStore_->adopt(downloads);
            downloads_->finishLoading(std::move(downloads.value));
            // A file that could not be used was kept aside: the user learns where it went.
            announceSetAside(BrowserStoreNotice::text(library.setAside, downloads.setAside));
        },
        this);
}

void BrowserLifecycle::announceSetAside(const std::string& notice) {
    if (notice.empty()) return;
    if (session_) session_->notices().show(QString::fromStdString(notice));
    if (!poster_) return;
    // Its own task: a slow notification server never holds back a quit.
    spawn(
        [poster = poster_.data(), notice]() -> QCoro::Task<void> {
            co_await poster->post({.identifier = std::string(BrowserStoreNotice::notificationIdentifier),
                                   .title = BrowserStrings::storeNoticeTitle().toStdString(),
                                   .body = notice});
        },
        poster_.data());
}

void BrowserLifecycle::start() {
    if (started_) return;
    started_ = true;
    if (engine_.start) engine_.start();
    // Its tabs come back once, at launch; a tabs file that could not be used
    // was kept aside, and the user learns where it went as for the others.
    spawn(
        [this, session = session_.get()]() -> QCoro::Task<void> {
            const auto alive = lifetime_.watch();
            co_await session->restore();
            if (!alive) co_return;
            announceSetAside(BrowserStoreNotice::text(std::nullopt, std::nullopt, tabRepository_->setAside()));
        },
        session_.get());
    // Either level gives up every live page the session can spare.
    memoryPressure_ =
        options_.memoryPressure ? options_.memoryPressure() : std::make_unique<KernelMemoryPressureSource>();
    QPointer<BrowserSession> session(session_.get());
    memoryPressure_->start([session](MemoryPressureSource::Level) {
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        if (session) session->reclaimMemory();
    });
}

void BrowserLifecycle::setIncognitoWindowCommands(std::function<void(QWidget& window)> addCommands) {
    incognitoCommands_ = std::move(addCommands);
    if (IncognitoWindow* window = bridge_->incognito().window(); window && incognitoCommands_) {
        incognitoCommands_(*window);
    }
}

IncognitoSessionParts BrowserLifecycle::makeIncognitoSession() {
    IncognitoPages made = engine_.incognitoPages();
    BrowserWebPageFactory& pages = *made.pages;
    // No tabs, preferences or website data kept: the incognito scope leaves nothing behind.
    auto session = std::make_unique<BrowserSession>(
        session_->state().configuration, *library_, nullptr, pages, *options_.clock, *options_.sleeper,
        BrowserSession::MakeID{}, options_.openExternally,
        [](const QUrl& url) { return BrowserExternalApp::displayName(url); }, BrowserSession::defaultSaveDelay,
        BrowserScope::Incognito, nullptr, nullptr, downloads_.get());
    return IncognitoSessionParts{
        .session = std::move(session),
        .releaseDataStore = [pages = std::move(made.pages),
                             release =
                                 std::move(made.releaseDataStore)] { return releaseIncognitoPages(pages, release); },
    };
}

QCoro::Task<void> BrowserLifecycle::finish() {
    const auto alive = lifetime_.watch();
    // The stores' load ends first, so that what this run changed is written.
    co_await storesLoad_.join();
    if (!alive) co_return;
    writeForTermination();
}

void BrowserLifecycle::writeForTermination() {
    if (written_ || !session_) return;
    written_ = true;
    // The incognito window's downloads end before anything is written.
    if (bridge_) bridge_->prepareForTermination();
    // Nothing of the engine is awaited: the library's queued write and the
    // tabs as shown now, the tabs last so that no later save can replace them.
    libraryStore_->drain();
    try {
        // A quit before the stored tabs were read leaves them as they are.
        if (const auto tabs = session_->prepareForTermination()) tabRepository_->writeSynchronously(*tabs);
    } catch (const std::exception& error) {
        qCWarning(Log::app()) << "浏览器标签页未能在退出时写入：" << error.what();
    }
}

}  // namespace qiv
