#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadConfirmation.h"
#include "BrowserFeature/Downloads/BrowserDownloadDayGroup.h"
#include "BrowserFeature/Downloads/BrowserDownloadDriving.h"
#include "BrowserFeature/Downloads/BrowserDownloadFileSystem.h"
#include "BrowserFeature/Downloads/BrowserDownloadFilter.h"
#include "BrowserFeature/Downloads/BrowserDownloadItem.h"
#include "BrowserFeature/Downloads/BrowserDownloadNotice.h"
#include "BrowserFeature/Downloads/BrowserDownloadRequest.h"
#include "BrowserFeature/Downloads/BrowserDownloadStoring.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/OneShot.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimeZone>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qiv {

// The one download manager of the process, for both window scopes. Main
// thread only. Every download waits for the user's confirmation before it
// gets a record and a file; the driver reports its progress and end here. The
// centre proves before continuing, resuming or deleting that a partly written
// file is still its own (the claim: identity plus owner mark). Normal-scope
// records are saved after every change but progress; incognito records live
// only in memory. A store that could not be read at start is never written.
// `changed` follows every change of the published state.
class BrowserDownloadCenter : public QObject {
    Q_OBJECT

public:
    struct State {
        // Both scopes, newest first; ids unique.
        std::vector<BrowserDownloadItem> items;
        // Both scopes, oldest first; at most one per tab.
        std::vector<BrowserDownloadConfirmation> confirmations;
        // Smoothed bytes per second of running downloads.
        std::map<std::string, double> speeds;
        QUrl directory;
        // Finished downloads whose file has gone.
        std::set<std::string> missingFileIDs;

        bool operator==(const State&) const = default;
    };

    static constexpr std::size_t maxPendingConfirmations = 5;
    // The desktop notification of a download finished in the background.
    static constexpr std::string_view finishedNotificationID = "browser.download.finished";

    // `fileSystem` and `clock` must outlive the centre; `store` may be null
    // (nothing is ever written) and must outlive it otherwise.
    BrowserDownloadCenter(BrowserDownloadStoring* store, BrowserDownloadFileSystem& fileSystem, const Clock& clock,
                          QObject* parent = nullptr);
    struct DeferredLoad {};
    // Reads nothing: the caller reads the store elsewhere (off the main
    // thread, after the first frame) and hands over what it gave with
    // finishLoading(). Until then the centre has only this run's records and
    // writes nothing; the loaded records then join them.
    BrowserDownloadCenter(BrowserDownloadStoring* store, BrowserDownloadFileSystem& fileSystem, const Clock& clock,
                          DeferredLoad, QObject* parent = nullptr);
    // What the store's load gave (none: unreadable). Once only.
    void finishLoading(std::optional<BrowserDownloadSnapshot> loaded);
    bool isLoading() const { return loading_; }
    // Answers every waiting destination request with none, at once, so a
    // driver must only forget the download on that answer; writes nothing.
    ~BrowserDownloadCenter() override;

    const State& state() const { return state_.get(); }
    bool canPersist() const { return canPersist_; }

    // Held weakly: a driver that is gone is skipped.
    void setDriver(std::weak_ptr<BrowserDownloadDriving> driver) { driver_ = std::move(driver); }
    // Posts a desktop notification (title, body).
    void setNotifySystem(std::function<void(const std::string&, const std::string&)> notify) {
        notifySystem_ = std::move(notify);
    }
    // Whether the application is active; true until set.
    void setAppActiveProbe(std::function<bool()> probe) { isAppActive_ = std::move(probe); }
    // Where the notices of a scope go, replacing an earlier receiver; held
    // weakly through `session`: once it is gone the scope's notices are dropped.
    void attach(BrowserScope scope, QObject* session, std::function<void(const BrowserDownloadNotice&)> show);
    // Shows the file in the file manager, or says where it is.
    void reveal(const QUrl& file, BrowserScope scope);
    void post(const std::string& text, BrowserScope scope, std::optional<BrowserDownloadNotice::Action> action = {},
              const std::string& downloadID = {});

    // Queries, recomputed on every call.
    std::vector<BrowserDownloadItem> items(BrowserScope scope) const;
    // Valid until the next change; null for an unknown id.
    const BrowserDownloadItem* item(const std::string& id) const;
    std::optional<BrowserDownloadConfirmation> confirmation(BrowserScope scope) const;
    std::map<BrowserDownloadFilter, std::int64_t> counts(BrowserScope scope) const;
    std::vector<BrowserDownloadItem> filtered(BrowserScope scope, BrowserDownloadFilter filter,
                                              std::string_view query) const;
    // Finished, failed and cancelled records by day, newest first.
    static std::vector<BrowserDownloadDayGroup> dayGroups(const std::vector<BrowserDownloadItem>& items, Date now,
                                                          const QTimeZone& zone);
    std::int64_t usedBytes(BrowserScope scope) const;
    std::vector<std::pair<BrowserDownloadKind, std::int64_t>> usedBytesByKind(BrowserScope scope) const;
    Date currentDate() const { return clock_.now(); }
    std::optional<std::int64_t> availableCapacity() const { return fileSystem_.availableCapacity(state_->directory); }
    std::string directoryDisplay() const;
    // 0...1 over running downloads; none when nothing runs.
    std::optional<double> aggregateProgress() const;
    std::int64_t activeCount(BrowserScope scope) const;
    std::string detail(const BrowserDownloadItem& item, std::optional<Date> at = std::nullopt,
                       const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    // Marks finished downloads whose file has gone.
    void refreshFileStates();

    // Destinations. Suspends until the user answers: the file URL once the
    // record exists and is saved, none when refused, cancelled, the tab
    // closes, the incognito session ends or the centre goes.
    QCoro::Task<std::optional<QUrl>> requestDestination(BrowserDownloadRequest request);
    // A confirmation flagged for lack of space cannot be confirmed.
    void confirmDownload(const std::string& id);
    void cancelConfirmation(const std::string& id);
    void cancelConfirmations(const std::string& tabID);
    // Only http and https, without user name and password.
    static std::optional<QUrl> recordableSource(const std::optional<QUrl>& url);
    static std::string host(const std::optional<QUrl>& page, const std::optional<QUrl>& source);
    static std::optional<std::string> downloadHost(const std::optional<QUrl>& page, const std::optional<QUrl>& source);

    // The driver's reports.
    void downloadDidProgress(const std::string& id, std::int64_t received, std::int64_t total);
    void downloadDidFinish(const std::string& id);
    void downloadDidFail(const std::string& id, const std::string& reason, bool resumable);
    void downloadDidPause(const std::string& id, bool resumable);
    void downloadDidStop(const std::string& id);

    // The user's actions.
    void pause(const std::string& id);
    void resume(const std::string& id);
    void cancel(const std::string& id);
    void retry(const std::string& id);
    // A dangerous file is shown in the file manager, never opened.
    void open(const std::string& id);
    void showInFileManager(const std::string& id);
    // Without a file manager, the window of `scope` is told where the folder is.
    void openDirectory(BrowserScope scope = BrowserScope::Normal);
    void removeRecord(const std::string& id);
    void deleteFile(const std::string& id);
    void clearFinished(BrowserScope scope);
    void changeDirectory(const QUrl& folder, BrowserScope scope);
    // The incognito window closed: its confirmations and downloads are
    // cancelled, their own partial files removed and its records dropped.
    void endIncognitoSession();

Q_SIGNALS:
    void changed();

private:
    struct Sample {
        std::int64_t bytes = 0;
        Nanoseconds at{0};
    };
    struct Stopping {
        QUrl url;
        Date confirmedAt;
    };
    struct Receiver {
        QPointer<QObject> session;
        std::function<void(const BrowserDownloadNotice&)> show;
    };

    std::optional<std::size_t> indexOf(const std::string& id) const;
    std::shared_ptr<BrowserDownloadDriving> driver() const { return driver_.lock(); }
    void persist();
    void adoptLoaded(std::optional<BrowserDownloadSnapshot> snapshot);
    void removeOwnPartialFile(std::size_t index);
    QUrl effectiveDirectory();
    std::string uniqueFileName(const std::string& name, const QUrl& folder,
                               const std::optional<std::string>& excluding);
    bool claimOrVerifyPartialFile(std::size_t index, std::int64_t received);
    void fileWasReplaced(std::size_t index);
    void removeEmptyFile(const QUrl& url, Date confirmedAt);
    bool partialFileIsIntact(std::size_t index);
    void forgetProgress(const std::string& id);
    void cancelAt(std::size_t index);
    void continueOrRestart(std::size_t index);
    void restartDownload(std::size_t index);
    void removeAt(std::size_t index);

    BrowserDownloadStoring* store_;
    BrowserDownloadFileSystem& fileSystem_;
    const Clock& clock_;
    bool canPersist_ = false;
    bool loading_ = false;
    // Announced once at the end of each operation that really changed it.
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    std::weak_ptr<BrowserDownloadDriving> driver_;
    std::function<void(const std::string&, const std::string&)> notifySystem_;
    std::function<bool()> isAppActive_ = [] { return true; };
    std::map<std::string, OneShot<std::optional<QUrl>>> waiting_;
    std::map<std::string, BrowserDownloadRequest> pendingRequests_;
    std::map<std::string, Sample> lastSample_;
    std::map<BrowserScope, Receiver> sessions_;
    std::optional<std::string> customDirectoryPath_;
    std::map<std::string, Stopping> stoppingIncognito_;
};

}  // namespace qiv
