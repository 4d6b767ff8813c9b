#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadDriving.h"
#include "BrowserFeature/Downloads/BrowserDownloadRequest.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QNetworkAccessManager;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace qiv {

class BrowserDownloadCenter;
class PublicResourceTransfer;
class SystemDownloadFileSystem;

// Runs the downloads of both window scopes for the download centre. Main
// thread only.
//
// Engine downloads: every download a profile announces is accepted into a
// private staging folder of its own and paused at once, inside the engine's
// handler (a request not accepted there is gone); the centre then asks the
// user. On a yes it resumes, on a no it cancels and deletes the staged bytes.
// The engine writes only in staging; a finished file is moved whole to its
// destination (never over an existing file, never a half file under the
// final name) and loses every execute bit. While a download runs, the file
// system answers for its destination with the file the engine really writes,
// so the centre's claim and owner mark sit on that file. A body shorter than
// its announced length is a failure, never a finished file. Downloads are
// keyed by the centre's id (a fresh UUID text); the engine's request is
// touched only through a guarded pointer and its page only inside the handler.
// A restart runs on a hidden page of the scope's profile.
//
// Public resources (what the page's resource helper offers) never run in the
// engine: they go over a network manager of the driver's own with no cookies,
// no cache and redirects followed by hand, so their status, type, length and
// redirect rules hold exactly. Pausing one aborts it and keeps the part;
// resuming asks the server for the rest with a Range.
//
// Pause keeps the engine's request paused (or a public part) as the resume
// data; it lives as long as the driver, so a download paused before the
// application ends restarts afterwards.
class WebEngineDownloadDriver final : public QObject, public BrowserDownloadDriving {
    Q_OBJECT
public:
    // Seconds on a monotonic clock, for the progress throttle.
    using SecondsClock = std::function<double()>;

    // Progress reaches the centre at most this often, but the report of a
    // complete body always passes.
    static constexpr double reportInterval = 0.25;

    // `center` and `files` must outlive the driver. `stagingRoot` is a private
    // folder of the application, emptied of what an earlier run left and
    // kept at 0700.
    WebEngineDownloadDriver(BrowserDownloadCenter& center, SystemDownloadFileSystem& files, QString stagingRoot,
                            SecondsClock clock = {}, QObject* parent = nullptr);
    ~WebEngineDownloadDriver() override;

    // The default staging folder: "downloads-staging" in the application's cache.
    static QString standardStagingRoot();

    // The scope's profile: its downloads come here and its restarts run on a
    // hidden page of it. A later profile of the scope replaces it.
    void attach(BrowserScope scope, QWebEngineProfile* profile);
    // Before the scope's profile goes (incognito end): deletes the hidden
    // pages over it, drops what paused or waiting downloads of the scope kept,
    // and deletes their staged bytes.
    void releaseHelper(BrowserScope scope);

    // A public resource the page's helper offers; the centre asks the user
    // once its response passed the checks. Answers the download's id.
    std::string startPublicResource(const QUrl& url, const std::string& kind, BrowserScope scope,
                                    std::optional<QUrl> pageURL, std::optional<std::string> tabID);

    // The commands of the centre.
    void preparePublicResource(const std::string& id, const std::optional<std::string>& kind) override;
    void pause(const std::string& id) override;
    bool resume(const std::string& id) override;
    void cancel(const std::string& id) override;
    void discardResumeData(const std::string& id) override;
    void restart(const std::string& id, const QUrl& url, const QUrl& destination, BrowserScope scope) override;

    // The failure texts of the engine's interruption codes.
    static std::string reason(int interruptReason);

    // How an engine download that ended without its file reaches the centre:
    // as a stop only when the user's cancel ended it, else as a failure.
    struct EngineEnd {
        bool stopped = false;
        std::string failure;
    };
    // Nothing for a state that is no such end. `cancelAsked`: our own cancel
    // is in flight. The engine also ends a download it could not resume
    // after a break as cancelled, under the user's reason: that is the break.
    static std::optional<EngineEnd> engineEnd(int state, int interruptReason, bool cancelAsked);

    // Ids known to the driver, running, paused or waiting for the user.
    std::size_t knownCount() const { return entries_.size(); }
    // The staging folder of an id (empty when none), for tests.
    QString stagingFolder(const std::string& id) const;

private:
    struct Entry;
    struct PendingStart {
        std::string id;
        QUrl url;
    };

    void downloadRequested(BrowserScope scope, QWebEngineDownloadRequest* request);
    Entry* makeEntry(BrowserScope scope);
    void track(Entry& entry, QWebEngineDownloadRequest* request);
    void askDestination(BrowserDownloadRequest request);
    void destinationAnswered(const std::string& id, const std::optional<QUrl>& destination);
    void engineStateChanged(const std::string& id);
    void startTransfer(Entry& entry, const QUrl& url, std::int64_t offset);
    void transferEnded(const std::string& id, int end, const std::string& reason);
    void finishStaged(const std::string& id, const QString& stagedFile);
    void report(const std::string& id, std::int64_t received, std::int64_t total, bool force = false);
    void fail(const std::string& id, const std::string& reason);
    // Drops everything of the id: its live download (silently), its staged
    // bytes and the file system's note of its working file.
    void forget(const std::string& id);
    // The engine's file work lags behind the states it reports: after a
    // download ended it can still move a file into the download's folder,
    // making the folder again, and then delete the file. Whatever appears in
    // staging that belongs to no known id goes, as it appears.
    void watchStaging();
    void sweepStaging();
    void removeStaged(const QString& path);
    QWebEnginePage* helperPage(BrowserScope scope);

    BrowserDownloadCenter& center_;
    SystemDownloadFileSystem& files_;
    QString stagingRoot_;
    SecondsClock clock_;
    std::unique_ptr<QNetworkAccessManager> network_;
    // The staging root, and any folder of a forgotten id that a sweep could
    // not remove yet.
    std::unique_ptr<QFileSystemWatcher> stagingWatch_;
    std::map<std::string, std::unique_ptr<Entry>> entries_;
    // Public-resource kinds by id, as the centre prepares them.
    std::map<std::string, std::string> kinds_;
    std::map<BrowserScope, QPointer<QWebEngineProfile>> profiles_;
    std::map<BrowserScope, std::vector<QMetaObject::Connection>> connections_;
    std::map<BrowserScope, QPointer<QWebEnginePage>> helpers_;
    std::vector<PendingStart> pendingStarts_;
    // The engine's own id of each running download: a download the engine
    // resumes by itself after a break arrives again under it.
    std::map<quint32, std::string> engineIDs_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
