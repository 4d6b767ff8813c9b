#pragma once

#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Desktop/MemoryPressureSource.h"
#include "CoreKit/KeyValueStore.h"
#include "QivBrowser/App/EngineSeam/BrowserEngine.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace qiv {

class BrowserDownloadCenter;
class BrowserLibrary;
class BrowserSession;
class BrowserShellBridge;
class FileBrowserDownloadStore;
class FileBrowserLibraryStore;
class FileBrowserTabRepository;
class KeyValueBrowserPreferencesStore;
class ShellState;
class SystemDownloadFileSystem;
class UserNotificationPoster;

// The browser's life in the application. Made with the container: its files
// (in the bundle's browser folder), library, downloads, the engine-bound
// pieces (from the engine maker, so that a test can run without the engine),
// the normal-scope session and its bridge to the shell. Its two stores are
// read off the main thread once (loadStores). Started once (start): the
// engine comes up, the tabs are restored, and from then on the live pages are
// given up whenever the system reports memory pressure. Written last at quit:
// the library's queued write, then the tabs as shown (once; the session
// writes nothing after that). Main thread; the shell, the clock, the sleeper
// and the settings must outlive it.
class BrowserLifecycle : public QObject {
    Q_OBJECT

public:
    // The browser's engine-bound pieces and their maker (BrowserEngine.h).
    using IncognitoPages = BrowserIncognitoPages;
    using Engine = BrowserEngine;
    using EngineMaker = BrowserEngineMaker;
    using MemoryPressureMaker = std::function<std::unique_ptr<MemoryPressureSource>()>;

    struct Options {
        // Required.
        EngineMaker engine;
        // Empty: the kernel's pressure-stall information.
        MemoryPressureMaker memoryPressure;
        const Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;
        // The user's settings (the browser's preferences live there).
        KeyValueStore* settings = nullptr;
        // The bundle's identifier, which names the browser's folder.
        std::optional<std::string> identifier;
        // The application's one opener of outside addresses.
        std::function<bool(const QUrl&)> openExternally;
    };

    static constexpr int tabLimit = 30;

    // Throws std::invalid_argument when the engine maker is missing or makes
    // no page factory or no incognito pages. The bridge joins `shell`.
    BrowserLifecycle(Options options, ShellState& shell, QObject* parent = nullptr);
    ~BrowserLifecycle() override;

    const std::filesystem::path& folder() const { return folder_; }
    FileBrowserLibraryStore& libraryStore() const { return *libraryStore_; }
    FileBrowserTabRepository& tabRepository() const { return *tabRepository_; }
    BrowserLibrary& library() const { return *library_; }
    BrowserDownloadCenter& downloads() const { return *downloads_; }
    BrowserSession& session() const { return *session_; }
    BrowserShellBridge& bridge() const { return *bridge_; }

    // Reads "library.json" and "downloads.json" off the main thread; a file
    // that could not be used was kept aside, and the user learns where it
    // went, in the browser and through `poster` (which must outlive it).
    void loadStores(UserNotificationPoster& poster);
    // The engine, the one restore of the tabs and memory pressure; once.
    void start();
    // Gives every incognito window, the open one at once and each later one
    // before it shows, the application's commands.
    void setIncognitoWindowCommands(std::function<void(QWidget& window)> addCommands);
    // The stores' load ends first, so that what this run changed is written;
    // then the write for termination.
    QCoro::Task<void> finish();
    // The incognito window's downloads end, the library's queued write is
    // drained and the tabs written synchronously; once, never throws.
    void writeForTermination();

    // The bridge goes before the account and VPN pieces it watches; the
    // session before the translation model it uses. The rest goes with this.
    void endBridge();
    void endSession();

private:
    // Shows and posts the notice of browser files kept aside; nothing when empty.
    void announceSetAside(const std::string& notice);

    IncognitoSessionParts makeIncognitoSession();

    Options options_;
    std::filesystem::path folder_;
    std::unique_ptr<FileBrowserLibraryStore> libraryStore_;
    std::unique_ptr<FileBrowserTabRepository> tabRepository_;
    std::unique_ptr<BrowserLibrary> library_;
    std::unique_ptr<FileBrowserDownloadStore> downloadStore_;
    std::unique_ptr<SystemDownloadFileSystem> downloadFiles_;
    std::unique_ptr<BrowserDownloadCenter> downloads_;
    Engine engine_;
    std::unique_ptr<KeyValueBrowserPreferencesStore> preferences_;
    std::unique_ptr<BrowserSession> session_;
    // Started with the browser; never stopped while this lives.
    std::unique_ptr<MemoryPressureSource> memoryPressure_;
    BrowserShellBridge* bridge_ = nullptr;
    bool written_ = false;
    bool started_ = false;
    TaskHandle storesLoad_;
    std::function<void(QWidget&)> incognitoCommands_;
    // Set by loadStores; gone with the application's poster.
    QPointer<UserNotificationPoster> poster_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
