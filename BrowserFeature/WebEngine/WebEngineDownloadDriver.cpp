#include "BrowserFeature/WebEngine/WebEngineDownloadDriver.h"

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/System/SystemDownloadFileSystem.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/WebEngine/PublicResourceTransfer.h"
#include "BrowserFeature/WebEngine/Storage/WebEngineStorage.h"
#include "BrowserFeature/WebEngine/WebTabEnginePage.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/Config/LocalNetworkHost.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtNetwork/QNetworkAccessManager>
#include <QtWebEngineCore/QWebEngineDownloadRequest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace qiv {

namespace {

using Download = QWebEngineDownloadRequest;

// The name the engine writes under in an id's private folder: the user's
// name is the centre's business, and a fixed name needs no cleaning.
const QString stagedName = QStringLiteral("staged");
// While a download runs the engine writes "<name>.download" and renames it to
// the name once the body is complete (Qt 6.4): the claim goes on that file.
const QString engineWritingSuffix = QStringLiteral(".download");

double uptimeSeconds() {
    static const SystemClock clock;
    return secondsFromDuration(clock.uptime());
}

bool makePrivateFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

// Without the execute bits, whatever the server or the engine gave it.
void dropExecuteBits(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0111) != 0) ::fchmod(fd, st.st_mode & 07666);
}

// Copies byte for byte into a new file that must not exist yet.
bool copyInto(const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return false;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) ok = false;
            else done += put;
        }
        if (!ok) break;
    }
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.constData());
    return ok;
}

// Puts `from` at `to` only when nothing is there, in one step on the same
// file system. Answers the errno of the failure, 0 on success.
int moveNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link never replaces either.
    if (::link(from.constData(), to.constData()) != 0) return errno;
    ::unlink(from.constData());
    return 0;
}

std::string saveReason(int error) {
    return error == ENOSPC || error == EDQUOT ? BrowserStrings::downloadNoSpace().toStdString()
                                              : BrowserStrings::downloadCannotSave().toStdString();
}

}  // namespace

struct WebEngineDownloadDriver::Entry {
    std::string id;
    BrowserScope scope = BrowserScope::Normal;
    // The id's private staging folder and the file written in it.
    QString folder;
    QString workingFile;
    // Known once the user said yes (or given by a restart).
    std::optional<QUrl> destination;
    QPointer<Download> request;
    std::unique_ptr<PublicResourceTransfer> transfer;
    // A public resource: where it is fetched from, and what the centre is
    // told about it when it asks.
    std::optional<QUrl> source;
    std::optional<QUrl> pageURL;
    std::optional<std::string> tabID;
    bool paused = false;
    // A cancel is in flight: its end reports the stop.
    bool stopping = false;
    // Cancelled before its restarted download arrived: refused on arrival.
    bool startRefused = false;
    std::optional<double> lastReport;
};

WebEngineDownloadDriver::WebEngineDownloadDriver(BrowserDownloadCenter& center, SystemDownloadFileSystem& files,
                                                 QString stagingRoot, SecondsClock clock, QObject* parent)
    : QObject(parent),
      center_(center),
      files_(files),
      stagingRoot_(std::move(stagingRoot)),
      clock_(clock ? std::move(clock) : SecondsClock(uptimeSeconds)),
      network_(std::make_unique<QNetworkAccessManager>()),
      stagingWatch_(std::make_unique<QFileSystemWatcher>()) {
    // Public resources never carry or keep the user's cookies, nor a cache.
    network_->setCookieJar(nullptr);
    network_->setCache(nullptr);
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    WebEngineDownloadStaging::removePreviousRuns(stagingRoot_);
    connect(stagingWatch_.get(), &QFileSystemWatcher::directoryChanged, this, [this] { sweepStaging(); });
    if (makePrivateFolder(stagingRoot_)) watchStaging();
}

WebEngineDownloadDriver::~WebEngineDownloadDriver() {
    lifetime_.end();
    std::vector<std::string> ids;
    for (const auto& [id, entry] : entries_) ids.push_back(id);
    for (const auto& id : ids) forget(id);
    for (auto& [scope, page] : helpers_) delete page.data();
    for (auto& [scope, list] : connections_)
        for (const auto& connection : list) disconnect(connection);
}

QString WebEngineDownloadDriver::standardStagingRoot() {
    return WebEngineDownloadStaging::standardRoot();
}

QString WebEngineDownloadDriver::stagingFolder(const std::string& id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? QString() : found->second->folder;
}

std::string WebEngineDownloadDriver::reason(int interruptReason) {
    // The engine's code for a body shorter than its announced length, which
    // Qt's list leaves out: the server closed the connection mid-body.
    constexpr int serverContentLengthMismatch = 38;
    if (interruptReason == serverContentLengthMismatch) return BrowserStrings::downloadNetworkLost().toStdString();
    switch (static_cast<Download::DownloadInterruptReason>(interruptReason)) {
        case Download::FileNoSpace: return BrowserStrings::downloadNoSpace().toStdString();
        case Download::NetworkFailed:
        case Download::NetworkDisconnected:
        case Download::NetworkServerDown: return BrowserStrings::downloadNetworkLost().toStdString();
        case Download::NetworkTimeout: return BrowserStrings::downloadTimedOut().toStdString();
        case Download::FileFailed:
        case Download::FileAccessDenied:
        case Download::FileNameTooLong:
        case Download::FileTooLarge:
        case Download::FileTransientError: return BrowserStrings::downloadCannotSave().toStdString();
        default: return BrowserStrings::downloadFailed().toStdString();
    }
}

std::optional<WebEngineDownloadDriver::EngineEnd> WebEngineDownloadDriver::engineEnd(int state, int interruptReason,
                                                                                     bool cancelAsked) {
    switch (static_cast<Download::DownloadState>(state)) {
        case Download::DownloadCancelled:
            if (cancelAsked) return EngineEnd{true, {}};
            return EngineEnd{false, BrowserStrings::downloadNetworkLost().toStdString()};
        case Download::DownloadInterrupted: return EngineEnd{false, reason(interruptReason)};
        case Download::DownloadRequested:
        case Download::DownloadInProgress:
        case Download::DownloadCompleted: return std::nullopt;
    }
    return std::nullopt;
}

// Profiles

void WebEngineDownloadDriver::attach(BrowserScope scope, QWebEngineProfile* profile) {
    if (profiles_[scope] == profile) return;
    for (const auto& connection : connections_[scope]) disconnect(connection);
    connections_[scope].clear();
    delete helpers_[scope].data();
    profiles_[scope] = profile;
    if (!profile) return;
    connections_[scope].push_back(connect(profile, &QWebEngineProfile::downloadRequested, this,
                                          [this, scope](Download* request) { downloadRequested(scope, request); }));
}

void WebEngineDownloadDriver::releaseHelper(BrowserScope scope) {
    delete helpers_[scope].data();
    helpers_.erase(scope);
    std::vector<std::string> ids;
    for (const auto& [id, entry] : entries_)
        if (entry->scope == scope) ids.push_back(id);
    for (const auto& id : ids) {
        forget(id);
        kinds_.erase(id);
    }
    for (const auto& connection : connections_[scope]) disconnect(connection);
    connections_.erase(scope);
    profiles_.erase(scope);
}

QWebEnginePage* WebEngineDownloadDriver::helperPage(BrowserScope scope) {
    if (auto& page = helpers_[scope]) return page;
    const auto profile = profiles_.find(scope);
    if (profile == profiles_.end() || !profile->second) return nullptr;
    // Never shown: it only starts downloads in the scope's profile, and goes
    // before the profile does (releaseHelper).
    helpers_[scope] = new QWebEnginePage(profile->second);
    return helpers_[scope];
}

WebEngineDownloadDriver::Entry* WebEngineDownloadDriver::makeEntry(BrowserScope scope) {
    auto entry = std::make_unique<Entry>();
    entry->id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    entry->scope = scope;
    entry->folder = stagingRoot_ + QLatin1Char('/') + QString::fromStdString(entry->id);
    if (!makePrivateFolder(stagingRoot_) || !makePrivateFolder(entry->folder)) return nullptr;
    watchStaging();
    Entry* made = entry.get();
    entries_[entry->id] = std::move(entry);
    return made;
}

// Engine downloads

void WebEngineDownloadDriver::downloadRequested(BrowserScope scope, Download* request) {
    // Not accepted here, a request is dropped by the engine.
    if (!request || request->isSavePageDownload()) return;
    QWebEnginePage* page = request->page();

    // The engine resuming one of ours after a break: the same place again.
    if (const auto again = engineIDs_.find(request->id()); again != engineIDs_.end()) {
        const auto found = entries_.find(again->second);
        if (found == entries_.end()) return;
        Entry& entry = *found->second;
        request->setDownloadDirectory(entry.folder);
        request->setDownloadFileName(stagedName);
        request->accept();
        if (!entry.destination || entry.paused) request->pause();
        track(entry, request);
        return;
    }

    if (page && page == helpers_[scope].data()) {
        // A restart we asked for: the first waiting one of this address.
        auto pending = std::find_if(pendingStarts_.begin(), pendingStarts_.end(), [&](const PendingStart& start) {
            const auto found = entries_.find(start.id);
            return found != entries_.end() && found->second->scope == scope && start.url == request->url();
        });
        if (pending == pendingStarts_.end()) return;
        const std::string id = pending->id;
        pendingStarts_.erase(pending);
        Entry& entry = *entries_.at(id);
        if (entry.startRefused) {
            forget(id);
            return;
        }
        request->setDownloadDirectory(entry.folder);
        request->setDownloadFileName(stagedName);
        request->accept();
        track(entry, request);
        if (entry.destination) files_.setWorkingFile(*entry.destination, entry.workingFile);
        return;
    }

    auto* tabPage = qobject_cast<WebTabEnginePage*>(page);
    if (!tabPage || !tabPage->takeDownload) return;
    const auto origin = tabPage->takeDownload(request->url());
    if (!origin) return;
    Entry* entry = makeEntry(scope);
    if (!entry) return;
    request->setDownloadDirectory(entry->folder);
    request->setDownloadFileName(stagedName);
    request->accept();
    // Held until the user answers; what arrived so far stays in staging.
    request->pause();
    track(*entry, request);

    BrowserDownloadRequest asked;
    asked.id = entry->id;
    asked.scope = scope;
    if (!request->suggestedFileName().isEmpty()) asked.suggestedName = request->suggestedFileName().toStdString();
    asked.url = request->url();
    asked.pageURL = origin->pageURL;
    if (!request->mimeType().isEmpty()) asked.mimeType = request->mimeType().toStdString();
    asked.expectedBytes = request->totalBytes() > 0 ? request->totalBytes() : -1;
    asked.tabID = origin->tabID;
    askDestination(std::move(asked));
}

void WebEngineDownloadDriver::track(Entry& entry, Download* request) {
    if (entry.request && entry.request != request) disconnect(entry.request, nullptr, this, nullptr);
    entry.request = request;
    engineIDs_[request->id()] = entry.id;
    entry.workingFile = entry.folder + QLatin1Char('/') + stagedName + engineWritingSuffix;
    const std::string id = entry.id;
    auto progress = [this, id] {
        const auto found = entries_.find(id);
        if (found == entries_.end() || !found->second->request || found->second->paused) return;
        const Download* download = found->second->request;
        if (download->state() != Download::DownloadInProgress) return;
        report(id, download->receivedBytes(), download->totalBytes());
    };
    connect(request, &Download::receivedBytesChanged, this, progress);
    connect(request, &Download::totalBytesChanged, this, progress);
    connect(request, &Download::stateChanged, this, [this, id] { engineStateChanged(id); });
    // The engine tells the new state before the last byte counts: a finish is
    // taken only once the request says it is finished, with its counts.
    connect(request, &Download::isFinishedChanged, this, [this, id] { engineStateChanged(id); });
    // Gone under us (its profile went): a running download cannot end well.
    connect(request, &QObject::destroyed, this, [this, id] {
        const auto found = entries_.find(id);
        if (found != entries_.end() && found->second->destination && !found->second->request)
            fail(id, BrowserStrings::downloadFailed().toStdString());
    });
}

void WebEngineDownloadDriver::askDestination(BrowserDownloadRequest request) {
    spawn(
        [this, request]() -> QCoro::Task<void> {
            const auto alive = lifetime_.watch();
            const auto destination = co_await center_.requestDestination(request);
            if (!alive) co_return;
            destinationAnswered(request.id, destination);
        },
        this);
}

void WebEngineDownloadDriver::destinationAnswered(const std::string& id, const std::optional<QUrl>& destination) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    Entry& entry = *found->second;
    if (!destination) {
        // Refused: the held download and every staged byte go.
        forget(id);
        return;
    }
    entry.destination = *destination;
    files_.setWorkingFile(*destination, entry.workingFile);
    if (entry.transfer) {
        entry.transfer->release();
        return;
    }
    if (!entry.request) {
        fail(id, BrowserStrings::downloadFailed().toStdString());
        return;
    }
    if (entry.request->state() == Download::DownloadInProgress) {
        if (entry.request->isPaused()) entry.request->resume();
        report(id, entry.request->receivedBytes(), entry.request->totalBytes(), true);
        return;
    }
    // It ended while the user decided (a small body outruns the pause).
    engineStateChanged(id);
}

void WebEngineDownloadDriver::engineStateChanged(const std::string& id) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second->request) return;
    Entry& entry = *found->second;
    Download* request = entry.request;
    switch (request->state()) {
    case Download::DownloadRequested:
    case Download::DownloadInProgress:
        return;
    case Download::DownloadCancelled:
    case Download::DownloadInterrupted: {
        const auto end = engineEnd(request->state(), request->interruptReason(), entry.stopping);
        // A failure before the user answered is reported by the answer.
        if (!end->stopped && !entry.destination) return;
        if (!end->stopped) return fail(id, end->failure);
        forget(id);
        center_.downloadDidStop(id);
        return;
    }
    case Download::DownloadCompleted: {
        if (!entry.destination || !request->isFinished()) return;
        const std::int64_t received = request->receivedBytes();
        const std::int64_t total = request->totalBytes();
        // Shorter than announced: the connection broke, the file is not whole.
        if (total > 0 && received < total) {
            fail(id, BrowserStrings::downloadNetworkLost().toStdString());
            return;
        }
        // The engine has given its file the final staged name.
        const QString staged = entry.folder + QLatin1Char('/') + stagedName;
        entry.workingFile = staged;
        files_.setWorkingFile(*entry.destination, staged);
        if (total > 0) report(id, received, total, true);
        if (entries_.count(id) == 0) return;
        finishStaged(id, staged);
        return;
    }
    }
}

// Public resources

std::string WebEngineDownloadDriver::startPublicResource(const QUrl& url, const std::string& kind, BrowserScope scope,
                                                         std::optional<QUrl> pageURL,
                                                         std::optional<std::string> tabID) {
    Entry* entry = makeEntry(scope);
    if (!entry) return {};
    kinds_[entry->id] = kind;
    entry->source = url;
    entry->pageURL = std::move(pageURL);
    entry->tabID = std::move(tabID);
    entry->workingFile = entry->folder + QLatin1Char('/') + stagedName;
    const std::string id = entry->id;
    startTransfer(*entry, url, 0);
    return id;
}

void WebEngineDownloadDriver::startTransfer(Entry& entry, const QUrl& url, std::int64_t offset) {
    const auto kind = kinds_.find(entry.id);
    // A page on this computer or a local network (by its address as written:
    // a public name may resolve anywhere) may fetch from there; no other may.
    const bool fromLocalPage = entry.pageURL && LocalNetworkHost::isLocal(*entry.pageURL);
    auto transfer = std::make_unique<PublicResourceTransfer>(*network_, url,
                                                             kind == kinds_.end() ? std::string("file") : kind->second,
                                                             entry.workingFile, offset, fromLocalPage);
    const std::string id = entry.id;
    transfer->onResponse = [this, id](const PublicResourceTransfer::Response& response) {
        const auto found = entries_.find(id);
        if (found == entries_.end()) return;
        Entry& known = *found->second;
        if (known.destination) {
            known.transfer->release();
            return;
        }
        BrowserDownloadRequest asked;
        asked.id = id;
        asked.scope = known.scope;
        asked.suggestedName = response.suggestedName;
        asked.url = response.url;
        asked.pageURL = known.pageURL;
        asked.mimeType = response.mimeType;
        const auto kindOf = kinds_.find(id);
        if (kindOf != kinds_.end()) asked.publicResourceKind = kindOf->second;
        asked.expectedBytes = response.expectedBytes;
        asked.tabID = known.tabID;
        askDestination(std::move(asked));
    };
    transfer->onProgress = [this, id](std::int64_t received, std::int64_t total) { report(id, received, total); };
    transfer->onEnd = [this, id](PublicResourceTransfer::End end, const std::string& why) {
        transferEnded(id, static_cast<int>(end), why);
    };
    entry.transfer = std::move(transfer);
    entry.transfer->start();
}

void WebEngineDownloadDriver::transferEnded(const std::string& id, int end, const std::string& why) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    Entry& entry = *found->second;
    switch (static_cast<PublicResourceTransfer::End>(end)) {
    case PublicResourceTransfer::End::Finished:
        finishStaged(id, entry.workingFile);
        return;
    case PublicResourceTransfer::End::Refused: {
        // One notice for the refusal; a record that was running fails quietly
        // beside it, with the centre's own failure line.
        const BrowserScope scope = entry.scope;
        const bool known = entry.destination.has_value();
        forget(id);
        center_.post(BrowserStrings::downloadPublicResourceNotice().toStdString(), scope);
        if (known) center_.downloadDidFail(id, BrowserStrings::downloadFailed().toStdString(), false);
        return;
    }
    case PublicResourceTransfer::End::Failed:
        if (!entry.destination) {
            // The user was never asked: no record to fail.
            forget(id);
            return;
        }
        fail(id, why.empty() ? BrowserStrings::downloadFailed().toStdString() : why);
        return;
    }
}

// Both kinds

void WebEngineDownloadDriver::finishStaged(const std::string& id, const QString& stagedFile) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second->destination) return;
    Entry& entry = *found->second;
    const QUrl destination = *entry.destination;
    const QByteArray from = QFile::encodeName(stagedFile);
    const QByteArray to = QFile::encodeName(destination.toLocalFile());

    // The file keeps its identity and marks when it stays on its file system.
    if (const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
        dropExecuteBits(fd);
        ::close(fd);
    }
    // A fresh account may have no downloads folder yet, and a user may have
    // removed the chosen one while the file came: it is made as it is used.
    QDir().mkpath(QFileInfo(destination.toLocalFile()).absolutePath());
    int error = moveNoReplace(from, to);
    bool copied = false;
    if (error == EXDEV) {
        // Another file system: a hidden copy beside the destination first, so
        // the final name only ever holds the whole file.
        const QFileInfo target(destination.toLocalFile());
        const QByteArray hidden = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                                    QStringLiteral(".") + QString::fromStdString(id) +
                                                    QStringLiteral(".part"));
        error = copyInto(from, hidden) ? moveNoReplace(hidden, to) : (errno ? errno : EIO);
        if (error != 0) ::unlink(hidden.constData());
        copied = error == 0;
    }
    if (error != 0) {
        fail(id, saveReason(error));
        return;
    }
    if (const int fd = ::open(to.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
        dropExecuteBits(fd);
        ::close(fd);
    }
    if (copied) {
        // The claim was made on the file the engine wrote: it answers for the
        // copy until the centre has checked it.
        files_.setWorkingFile(destination, stagedFile, /*readOnly=*/true);
        entry.destination.reset();
        center_.downloadDidFinish(id);
        files_.clearWorkingFile(destination);
        forget(id);
        return;
    }
    files_.clearWorkingFile(destination);
    entry.destination.reset();
    forget(id);
    center_.downloadDidFinish(id);
}

void WebEngineDownloadDriver::report(const std::string& id, std::int64_t received, std::int64_t total, bool force) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second->destination) return;
    Entry& entry = *found->second;
    const double now = clock_();
    const bool complete = total >= 1 && received >= total;
    if (!force && !complete && entry.lastReport && now - *entry.lastReport < reportInterval) return;
    entry.lastReport = now;
    center_.downloadDidProgress(id, received, total);
}

void WebEngineDownloadDriver::fail(const std::string& id, const std::string& why) {
    forget(id);
    center_.downloadDidFail(id, why, false);
}

void WebEngineDownloadDriver::forget(const std::string& id) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    std::unique_ptr<Entry> entry = std::move(found->second);
    entries_.erase(found);
    std::erase_if(pendingStarts_, [&](const PendingStart& start) { return start.id == id; });
    std::erase_if(engineIDs_, [&](const auto& known) { return known.second == id; });
    if (Download* request = entry->request) {
        disconnect(request, nullptr, this, nullptr);
        const auto state = request->state();
        // The engine goes on writing in the folder until its cancel lands;
        // what it leaves there afterwards is swept as it appears.
        if (state == Download::DownloadRequested || state == Download::DownloadInProgress) request->cancel();
    }
    if (entry->transfer) {
        entry->transfer->abort();
        // It may be the caller of this very step.
        entry->transfer.release()->deleteLater();
    }
    if (entry->destination) files_.clearWorkingFile(*entry->destination);
    if (!entry->folder.isEmpty()) removeStaged(entry->folder);
}

void WebEngineDownloadDriver::watchStaging() {
    if (!stagingWatch_->directories().contains(stagingRoot_)) stagingWatch_->addPath(stagingRoot_);
}

void WebEngineDownloadDriver::sweepStaging() {
    const QDir root(stagingRoot_);
    const auto names = root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (entries_.count(name.toStdString()) == 0) removeStaged(root.filePath(name));
    }
}

void WebEngineDownloadDriver::removeStaged(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink()) {
        QFile::remove(path);
        return;
    }
    // Watched before it goes: when the engine puts a file in while it goes,
    // the folder stays, and the engine's removal of that file sweeps again.
    // Anew, as a watch of the path may still stand for a folder gone since.
    stagingWatch_->removePath(path);
    stagingWatch_->addPath(path);
    QDir(path).removeRecursively();
}

// The centre's commands

void WebEngineDownloadDriver::preparePublicResource(const std::string& id, const std::optional<std::string>& kind) {
    if (kind) kinds_[id] = *kind;
    else kinds_.erase(id);
}

void WebEngineDownloadDriver::pause(const std::string& id) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second->destination || found->second->paused) return;
    Entry& entry = *found->second;
    if (entry.request && entry.request->state() == Download::DownloadInProgress) {
        entry.request->pause();
    } else if (entry.transfer) {
        // The part stays in staging; resuming asks for the rest.
        entry.transfer->abort();
        entry.transfer.release()->deleteLater();
    } else {
        return;
    }
    entry.paused = true;
    // Reported on the next turn: the centre is still inside its command.
    QTimer::singleShot(0, this, [this, id] {
        const auto still = entries_.find(id);
        if (still != entries_.end() && still->second->paused) center_.downloadDidPause(id, true);
    });
}

bool WebEngineDownloadDriver::resume(const std::string& id) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second->paused || !found->second->destination) return false;
    Entry& entry = *found->second;
    if (entry.request) {
        if (entry.request->state() != Download::DownloadInProgress) return false;
        entry.paused = false;
        entry.lastReport.reset();
        entry.request->resume();
        return true;
    }
    if (!entry.source) return false;
    entry.paused = false;
    entry.lastReport.reset();
    startTransfer(entry, *entry.source, QFileInfo(entry.workingFile).size());
    return true;
}

void WebEngineDownloadDriver::cancel(const std::string& id) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    Entry& entry = *found->second;
    const bool waitingStart = std::any_of(pendingStarts_.begin(), pendingStarts_.end(),
                                          [&](const PendingStart& start) { return start.id == id; });
    if (waitingStart) {
        entry.startRefused = true;
        return;
    }
    if (entry.request && (entry.request->state() == Download::DownloadInProgress ||
                          entry.request->state() == Download::DownloadRequested)) {
        entry.stopping = true;
        // The engine's end of it reports the stop; queued, so never inside
        // the centre's own command.
        QTimer::singleShot(0, this, [request = entry.request] {
            if (request) request->cancel();
        });
        return;
    }
    const bool running = entry.transfer || entry.paused;
    forget(id);
    if (running) {
        QTimer::singleShot(0, this, [this, id] { center_.downloadDidStop(id); });
    }
}

void WebEngineDownloadDriver::discardResumeData(const std::string& id) {
    const auto found = entries_.find(id);
    if (found != entries_.end() && found->second->paused) forget(id);
}

void WebEngineDownloadDriver::restart(const std::string& id, const QUrl& url, const QUrl& destination,
                                      BrowserScope scope) {
    forget(id);
    auto entry = std::make_unique<Entry>();
    entry->id = id;
    entry->scope = scope;
    entry->folder = stagingRoot_ + QLatin1Char('/') + QString::fromStdString(id);
    entry->destination = destination;
    const bool isPublic = kinds_.count(id) != 0;
    QWebEnginePage* page = isPublic ? nullptr : helperPage(scope);
    if ((!isPublic && !page) || !makePrivateFolder(stagingRoot_) || !makePrivateFolder(entry->folder)) {
        QDir(entry->folder).removeRecursively();
        QTimer::singleShot(0, this, [this, id] {
            center_.downloadDidFail(id, BrowserStrings::downloadFailed().toStdString(), false);
        });
        return;
    }
    watchStaging();
    Entry& made = *entry;
    entries_[id] = std::move(entry);
    if (isPublic) {
        made.source = url;
        made.workingFile = made.folder + QLatin1Char('/') + stagedName;
        files_.setWorkingFile(destination, made.workingFile);
        startTransfer(made, url, 0);
        return;
    }
    pendingStarts_.push_back(PendingStart{id, url});
    page->download(url);
}

}  // namespace qiv
