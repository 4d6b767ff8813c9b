#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Rules/BrowserCalendarText.h"
#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DomainKit/Browser/BrowserTab.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace qiv {
namespace {

using Kind = BrowserDownloadItem::State::Kind;

BrowserScope scopeOf(const BrowserDownloadItem& item) {
    return item.isIncognito ? BrowserScope::Incognito : BrowserScope::Normal;
}

bool isFinished(const BrowserDownloadItem& item) {
    const Kind kind = item.state.kind();
    return kind == Kind::Completed || kind == Kind::Failed || kind == Kind::Cancelled;
}

QString standardizedPath(const QUrl& url) {
    return QDir::cleanPath(url.toLocalFile());
}

std::string lowered(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

// The size a finished record takes on disk.
std::int64_t sizeOf(const BrowserDownloadItem& item) {
    return std::max<std::int64_t>(item.totalBytes >= 0 ? item.totalBytes : item.receivedBytes, 0);
}

}  // namespace

BrowserDownloadCenter::BrowserDownloadCenter(BrowserDownloadStoring* store, BrowserDownloadFileSystem& fileSystem,
                                             const Clock& clock, QObject* parent)
    : QObject(parent), store_(store), fileSystem_(fileSystem), clock_(clock) {
    std::optional<BrowserDownloadSnapshot> snapshot;
    if (store_) snapshot = store_->loadDownloads();
    adoptLoaded(std::move(snapshot));
}

BrowserDownloadCenter::BrowserDownloadCenter(BrowserDownloadStoring* store, BrowserDownloadFileSystem& fileSystem,
                                             const Clock& clock, DeferredLoad, QObject* parent)
    : QObject(parent), store_(store), fileSystem_(fileSystem), clock_(clock), loading_(true) {
    state_.edit()->directory = fileSystem_.defaultDirectory();
}

void BrowserDownloadCenter::finishLoading(std::optional<BrowserDownloadSnapshot> loaded) {
    if (!loading_) return;
    loading_ = false;
    adoptLoaded(std::move(loaded));
}

void BrowserDownloadCenter::adoptLoaded(std::optional<BrowserDownloadSnapshot> snapshot) {
    const auto edit = state_.edit();
    // Records and a folder of this run (made while the file was read) stay,
    // and reach the file with the loaded ones.
    const std::size_t ownRecords = edit->items.size();
    const bool ownChanges = ownRecords > 0 || customDirectoryPath_.has_value();
    canPersist_ = snapshot.has_value();
    if (snapshot && !customDirectoryPath_) customDirectoryPath_ = snapshot->directoryPath;
    edit->directory = customDirectoryPath_ ? QUrl::fromLocalFile(QString::fromStdString(*customDirectoryPath_))
                                           : fileSystem_.defaultDirectory();
    if (snapshot) {
        std::unordered_set<std::string> known;
        for (const auto& record : edit->items) known.insert(record.id());
        for (auto& record : snapshot->items) {
            if (record.isIncognito || known.contains(record.id())) continue;
            // Nothing runs across a restart: the engine's download is gone.
            if (record.isActive()) {
                record.state = BrowserDownloadItem::State::failed(BrowserStrings::downloadInterrupted().toStdString());
                record.canResume = false;
            }
            edit->items.push_back(std::move(record));
        }
    }
    bool removed = false;
    for (std::size_t i = ownRecords; i < edit->items.size(); ++i) {
        if (edit->items[i].state.kind() != Kind::Completed && edit->items[i].partialFile) {
            removeOwnPartialFile(i);
            removed = true;
        }
    }
    refreshFileStates();
    if (removed || ownChanges) persist();
}

BrowserDownloadCenter::~BrowserDownloadCenter() {
    auto waiting = std::exchange(waiting_, {});
    for (auto& [id, answer] : waiting) answer.resolve(std::nullopt);
}

void BrowserDownloadCenter::attach(BrowserScope scope, QObject* session,
                                   std::function<void(const BrowserDownloadNotice&)> show) {
    sessions_[scope] = Receiver{session, std::move(show)};
}

void BrowserDownloadCenter::post(const std::string& text, BrowserScope scope,
                                 std::optional<BrowserDownloadNotice::Action> action, const std::string& downloadID) {
    auto found = sessions_.find(scope);
    if (found == sessions_.end() || !found->second.session || !found->second.show) return;
    found->second.show(BrowserDownloadNotice{text, action, action ? downloadID : std::string()});
}

std::optional<std::size_t> BrowserDownloadCenter::indexOf(const std::string& id) const {
    for (std::size_t i = 0; i < state_->items.size(); ++i) {
        if (state_->items[i].id() == id) return i;
    }
    return std::nullopt;
}

const BrowserDownloadItem* BrowserDownloadCenter::item(const std::string& id) const {
    auto index = indexOf(id);
    return index ? &state_->items[*index] : nullptr;
}

void BrowserDownloadCenter::persist() {
    if (!canPersist_ || !store_) return;
    std::vector<BrowserDownloadItem> normal;
    for (const auto& record : state_->items) {
        if (!record.isIncognito) normal.push_back(record);
    }
    store_->saveDownloads(BrowserDownloadSnapshot(std::move(normal), customDirectoryPath_));
}

void BrowserDownloadCenter::refreshFileStates() {
    const auto edit = state_.edit();
    std::set<std::string> missing;
    for (const auto& record : edit->items) {
        if (record.state.kind() == Kind::Completed && !fileSystem_.fileExists(record.fileURL)) {
            missing.insert(record.id());
        }
    }
    edit->missingFileIDs = std::move(missing);
}

void BrowserDownloadCenter::removeOwnPartialFile(std::size_t index) {
    const auto edit = state_.edit();
    auto& record = edit->items[index];
    if (!record.partialFile) return;
    const BrowserFileIdentity claim = *std::exchange(record.partialFile, std::nullopt);
    // Another file may have taken the name meanwhile; only ours goes.
    if (fileSystem_.identity(record.fileURL) == claim) fileSystem_.removeItem(record.fileURL);
}

// Queries

std::vector<BrowserDownloadItem> BrowserDownloadCenter::items(BrowserScope scope) const {
    std::vector<BrowserDownloadItem> result;
    for (const auto& record : state_->items) {
        if (scopeOf(record) == scope) result.push_back(record);
    }
    return result;
}

std::optional<BrowserDownloadConfirmation> BrowserDownloadCenter::confirmation(BrowserScope scope) const {
    for (const auto& waiting : state_->confirmations) {
        if (waiting.scope == scope) return waiting;
    }
    return std::nullopt;
}

std::map<BrowserDownloadFilter, std::int64_t> BrowserDownloadCenter::counts(BrowserScope scope) const {
    std::map<BrowserDownloadFilter, std::int64_t> result;
    const auto records = items(scope);
    for (auto filter : allBrowserDownloadFilters) {
        result[filter] = std::count_if(records.begin(), records.end(),
                                       [&](const BrowserDownloadItem& r) { return matches(filter, r.kind()); });
    }
    return result;
}

std::vector<BrowserDownloadItem> BrowserDownloadCenter::filtered(BrowserScope scope, BrowserDownloadFilter filter,
                                                                 std::string_view query) const {
    const std::string needle =
        QString::fromUtf8(query.data(), static_cast<qsizetype>(query.size())).trimmed().toLower().toStdString();
    std::vector<BrowserDownloadItem> result;
    for (auto& record : items(scope)) {
        if (!matches(filter, record.kind())) continue;
        if (!needle.empty() && lowered(record.fileName).find(needle) == std::string::npos &&
            lowered(record.host).find(needle) == std::string::npos) {
            continue;
        }
        result.push_back(std::move(record));
    }
    return result;
}

std::vector<BrowserDownloadDayGroup> BrowserDownloadCenter::dayGroups(const std::vector<BrowserDownloadItem>& items,
                                                                      Date now, const QTimeZone& zone) {
    std::vector<BrowserDownloadItem> finished;
    std::copy_if(items.begin(), items.end(), std::back_inserter(finished), isFinished);
    std::stable_sort(finished.begin(), finished.end(),
                     [](const auto& a, const auto& b) { return a.groupDate() > b.groupDate(); });
    std::vector<BrowserDownloadDayGroup> groups;
    for (auto& record : finished) {
        const std::string title = BrowserCalendarText::dayTitle(record.groupDate(), now, zone).toStdString();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.title == title; });
        if (group == groups.end()) group = groups.insert(groups.end(), BrowserDownloadDayGroup{title, {}});
        group->items.push_back(std::move(record));
    }
    return groups;
}

std::int64_t BrowserDownloadCenter::usedBytes(BrowserScope scope) const {
    std::int64_t sum = 0;
    for (const auto& [kind, bytes] : usedBytesByKind(scope)) sum += bytes;
    return sum;
}

std::vector<std::pair<BrowserDownloadKind, std::int64_t>> BrowserDownloadCenter::usedBytesByKind(
    BrowserScope scope) const {
    std::map<BrowserDownloadKind, std::int64_t> sums;
    for (const auto& record : state_->items) {
        if (scopeOf(record) != scope || record.state.kind() != Kind::Completed ||
            state_->missingFileIDs.count(record.id())) {
            continue;
        }
        sums[record.kind()] += sizeOf(record);
    }
    std::vector<std::pair<BrowserDownloadKind, std::int64_t>> result;
    for (auto kind : allBrowserDownloadKinds) {
        if (sums[kind] > 0) result.emplace_back(kind, sums[kind]);
    }
    return result;
}

std::string BrowserDownloadCenter::directoryDisplay() const {
    const QString path = standardizedPath(state_->directory);
    if (path == standardizedPath(fileSystem_.defaultDirectory()))
        return BrowserStrings::downloadsDefaultFolder().toStdString();
    const QString home = QDir::cleanPath(QDir::homePath());
    if (path == home) return "~";
    if (path.startsWith(home + '/')) return ("~" + path.mid(home.size())).toStdString();
    return path.toStdString();
}

std::optional<double> BrowserDownloadCenter::aggregateProgress() const {
    bool running = false;
    std::int64_t total = 0;
    std::int64_t received = 0;
    for (const auto& record : state_->items) {
        if (record.state.kind() != Kind::Downloading) continue;
        running = true;
        if (record.totalBytes <= 0) continue;
        total += record.totalBytes;
        received += std::min(record.receivedBytes, record.totalBytes);
    }
    if (!running) return std::nullopt;
    if (total <= 0) return 0.0;
    return std::min(1.0, static_cast<double>(received) / static_cast<double>(total));
}

std::int64_t BrowserDownloadCenter::activeCount(BrowserScope scope) const {
    return std::count_if(state_->items.begin(), state_->items.end(), [&](const BrowserDownloadItem& r) {
        return scopeOf(r) == scope && r.state.kind() == Kind::Downloading;
    });
}

std::string BrowserDownloadCenter::detail(const BrowserDownloadItem& record, std::optional<Date>,
                                          const QTimeZone& zone) const {
    std::string progress = BrowserDownloadRules::byteText(record.receivedBytes);
    if (record.totalBytes >= 0) progress += " / " + BrowserDownloadRules::byteText(record.totalBytes);
    const auto withHost = [&](std::string text) { return record.host.empty() ? text : text + " · " + record.host; };
    switch (record.state.kind()) {
        case Kind::Downloading: {
            std::string text = progress;
            auto speed = state_->speeds.find(record.id());
            if (speed != state_->speeds.end() && speed->second > 0) {
                text += " · " + BrowserDownloadRules::speedText(speed->second);
                if (record.totalBytes >= 1) {
                    auto remaining = BrowserDownloadRules::remainingText(
                        static_cast<double>(record.totalBytes - record.receivedBytes) / speed->second);
                    if (remaining) text += " · " + *remaining;
                }
            }
            return text;
        }
        case Kind::Paused: return withHost(progress);
        case Kind::Cancelled: return withHost(BrowserStrings::downloadCancelled().toStdString());
        case Kind::Failed: return withHost(record.state.reason());
        case Kind::Completed: {
            if (state_->missingFileIDs.count(record.id()))
                return withHost(BrowserStrings::downloadsFileGone().toStdString());
            std::string text =
                BrowserDownloadRules::byteText(record.totalBytes >= 0 ? record.totalBytes : record.receivedBytes);
            if (!record.host.empty()) text += " · " + record.host;
            return text + " · " + BrowserCalendarText::timeText(record.groupDate(), zone).toStdString();
        }
    }
    return progress;
}

// Destinations and confirmations

namespace {

QUrl fileIn(const QUrl& folder, const std::string& name) {
    return QUrl::fromLocalFile(QDir(standardizedPath(folder)).filePath(QString::fromStdString(name)));
}

QUrl folderOf(const QUrl& file) {
    return QUrl::fromLocalFile(QFileInfo(standardizedPath(file)).path());
}

bool isWebScheme(const std::optional<QUrl>& url) {
    if (!url) return false;
    const QString scheme = url->scheme().toLower();
    return scheme == "http" || scheme == "https";
}

}  // namespace

QUrl BrowserDownloadCenter::effectiveDirectory() {
    return fileSystem_.isUsableDirectory(state_->directory) ? state_->directory : fileSystem_.defaultDirectory();
}

std::string BrowserDownloadCenter::uniqueFileName(const std::string& name, const QUrl& folder,
                                                  const std::optional<std::string>& excluding) {
    std::unordered_set<std::string> reserved;
    const QString path = standardizedPath(folder);
    for (const auto& record : state_->items) {
        if (record.isActive() && record.id() != excluding && standardizedPath(folderOf(record.fileURL)) == path) {
            reserved.insert(lowered(record.fileName));
        }
    }
    for (const auto& waiting : state_->confirmations) reserved.insert(lowered(waiting.fileName));
    return BrowserDownloadRules::uniqueName(name, [&](const std::string& candidate) {
        return reserved.count(lowered(candidate)) > 0 || fileSystem_.fileExists(fileIn(folder, candidate));
    });
}

QCoro::Task<std::optional<QUrl>> BrowserDownloadCenter::requestDestination(BrowserDownloadRequest request) {
    if (waiting_.count(request.id)) co_return std::nullopt;
    if (request.tabID && std::any_of(state_->confirmations.begin(), state_->confirmations.end(),
                                     [&](const auto& c) { return c.tabID == request.tabID; })) {
        co_return std::nullopt;
    }
    if (state_->confirmations.size() >= maxPendingConfirmations) co_return std::nullopt;

    OneShot<std::optional<QUrl>> answer(std::nullopt);
    {
        const auto edit = state_.edit();
        const QUrl folder = effectiveDirectory();
        BrowserDownloadConfirmation waiting;
        waiting.id = request.id;
        waiting.scope = request.scope;
        waiting.fileName =
            uniqueFileName(BrowserDownloadRules::fileName(request.suggestedName, request.url), folder, std::nullopt);
        waiting.host = host(request.pageURL, request.url);
        waiting.expectedBytes = request.expectedBytes;
        waiting.isDangerous = BrowserDownloadRules::isDangerous(waiting.fileName);
        const auto capacity = fileSystem_.availableCapacity(folder);
        // Exactly enough is enough; an unknown capacity never blocks.
        waiting.insufficientSpace = request.expectedBytes >= 1 && capacity && *capacity < request.expectedBytes;
        waiting.downloadHost = downloadHost(request.pageURL, request.url);
        waiting.tabID = request.tabID;
        waiting.usesFallbackDirectory = folder != edit->directory;
        waiting_.emplace(request.id, answer);
        pendingRequests_.emplace(request.id, request);
        edit->confirmations.push_back(std::move(waiting));
    }
    // Nothing of the centre is touched after the wait: it answers for itself,
    // and with none when it goes.
    co_return co_await answer;
}

void BrowserDownloadCenter::confirmDownload(const std::string& id) {
    auto found = std::find_if(state_->confirmations.begin(), state_->confirmations.end(),
                              [&](const auto& c) { return c.id == id; });
    if (found == state_->confirmations.end()) return;
    auto pending = pendingRequests_.find(id);
    if (pending == pendingRequests_.end()) return;
    if (found->insufficientSpace) return;

    std::optional<OneShot<std::optional<QUrl>>> answer;
    QUrl fileURL;
    {
        const auto edit = state_.edit();
        const BrowserDownloadConfirmation confirmed = *found;
        const BrowserDownloadRequest request = pending->second;
        edit->confirmations.erase(found);
        pendingRequests_.erase(pending);

        const QUrl folder = effectiveDirectory();
        const std::string name = uniqueFileName(confirmed.fileName, folder, std::nullopt);
        fileURL = fileIn(folder, name);
        edit->items.insert(edit->items.begin(),
                           BrowserDownloadItem(
                               id, name, fileURL, recordableSource(request.url), confirmed.host, request.mimeType,
                               request.expectedBytes, 0, BrowserDownloadItem::State::downloading(), false, clock_.now(),
                               std::nullopt, request.scope == BrowserScope::Incognito, request.publicResourceKind));
        persist();
        post(BrowserStrings::downloadStarted().toStdString(), request.scope);
        auto handle = waiting_.find(id);
        if (handle != waiting_.end()) {
            answer = std::move(handle->second);
            waiting_.erase(handle);
        }
    }
    // The record is saved and announced before the driver learns where to write.
    if (answer) answer->resolve(fileURL);
}

void BrowserDownloadCenter::cancelConfirmation(const std::string& id) {
    std::optional<OneShot<std::optional<QUrl>>> answer;
    {
        const auto edit = state_.edit();
        std::erase_if(edit->confirmations, [&](const auto& c) { return c.id == id; });
        pendingRequests_.erase(id);
        auto handle = waiting_.find(id);
        if (handle != waiting_.end()) {
            answer = std::move(handle->second);
            waiting_.erase(handle);
        }
    }
    if (answer) answer->resolve(std::nullopt);
}

void BrowserDownloadCenter::cancelConfirmations(const std::string& tabID) {
    const auto snapshot = state_->confirmations;
    for (const auto& waiting : snapshot) {
        if (waiting.tabID == tabID) cancelConfirmation(waiting.id);
    }
}

std::optional<QUrl> BrowserDownloadCenter::recordableSource(const std::optional<QUrl>& url) {
    if (!isWebScheme(url)) return std::nullopt;
    if (url->userName().isEmpty() && url->password().isEmpty()) return url;
    QUrl stripped = *url;
    stripped.setUserInfo(QString());
    if (!stripped.isValid()) return std::nullopt;
    return stripped;
}

std::string BrowserDownloadCenter::host(const std::optional<QUrl>& page, const std::optional<QUrl>& source) {
    if (isWebScheme(page)) return BrowserAddressDisplay::host(*page);
    if (isWebScheme(source)) return BrowserAddressDisplay::host(*source);
    return {};
}

std::optional<std::string> BrowserDownloadCenter::downloadHost(const std::optional<QUrl>& page,
                                                               const std::optional<QUrl>& source) {
    if (!isWebScheme(page)) return std::nullopt;
    if (!source || !BrowserTab::isWebURL(*source)) return std::nullopt;
    const std::string sourceHost = BrowserAddressDisplay::host(*source);
    if (sourceHost.empty()) return std::nullopt;
    if (lowered(sourceHost) == lowered(BrowserAddressDisplay::host(*page))) return std::nullopt;
    return sourceHost;
}

// Progress and completion

void BrowserDownloadCenter::forgetProgress(const std::string& id) {
    const auto edit = state_.edit();
    edit->speeds.erase(id);
    lastSample_.erase(id);
}

bool BrowserDownloadCenter::partialFileIsIntact(std::size_t index) {
    const auto& record = state_->items[index];
    return record.partialFile && fileSystem_.identity(record.fileURL) == record.partialFile;
}

bool BrowserDownloadCenter::claimOrVerifyPartialFile(std::size_t index, std::int64_t received) {
    const auto edit = state_.edit();
    auto& record = edit->items[index];
    if (record.partialFile) {
        if (partialFileIsIntact(index)) return true;
        fileWasReplaced(index);
        return false;
    }
    if (received >= 1 && fileSystem_.identity(record.fileURL)) {
        fileSystem_.markOwner(record.fileURL, record.id());
        record.partialFile = fileSystem_.identity(record.fileURL);
        persist();
    }
    return true;
}

void BrowserDownloadCenter::fileWasReplaced(std::size_t index) {
    const auto edit = state_.edit();
    auto& record = edit->items[index];
    if (auto running = driver()) running->cancel(record.id());
    record.state = BrowserDownloadItem::State::failed(BrowserStrings::downloadReplaced().toStdString());
    record.canResume = false;
    record.partialFile.reset();
    forgetProgress(record.id());
    persist();
    post(BrowserStrings::downloadFailedPrefix().toStdString() + record.fileName, scopeOf(record),
         BrowserDownloadNotice::Action::RetryDownload, record.id());
}

void BrowserDownloadCenter::removeEmptyFile(const QUrl& url, Date confirmedAt) {
    if (fileSystem_.size(url) != 0) return;
    const auto identity = fileSystem_.identity(url);
    if (!identity || !identity->createdNanoseconds) return;
    // An empty file that was there before the download is the user's. Whole
    // nanoseconds: a double is coarser than that at today's dates.
    const std::int64_t earliest = unixMilliseconds(confirmedAt) * 1'000'000 - 2'000'000'000;
    if (*identity->createdNanoseconds >= earliest) fileSystem_.removeItem(url);
}

void BrowserDownloadCenter::downloadDidProgress(const std::string& id, std::int64_t received, std::int64_t total) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index || edit->items[*index].state.kind() != Kind::Downloading) return;
    if (!claimOrVerifyPartialFile(*index, received)) return;
    // Monotonic time: a step of the wall clock never gives a negative or huge speed.
    const Nanoseconds now = clock_.uptime();
    auto sample = lastSample_.find(id);
    if (sample == lastSample_.end()) {
        lastSample_[id] = Sample{received, now};
    } else {
        const double elapsed = secondsFromDuration(now - sample->second.at);
        if (elapsed >= 0.5) {
            const double momentary =
                static_cast<double>(std::max<std::int64_t>(received - sample->second.bytes, 0)) / elapsed;
            auto previous = edit->speeds.find(id);
            edit->speeds[id] = previous == edit->speeds.end() ? momentary : 0.3 * momentary + 0.7 * previous->second;
            sample->second = Sample{received, now};
        }
    }
    auto& record = edit->items[*index];
    record.receivedBytes = received;
    if (total >= 1) record.totalBytes = total;
}

void BrowserDownloadCenter::downloadDidFinish(const std::string& id) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index) {
        auto stopping = stoppingIncognito_.find(id);
        if (stopping != stoppingIncognito_.end()) {
            fileSystem_.markOrigin(stopping->second.url, std::nullopt, std::nullopt);
            stoppingIncognito_.erase(stopping);
        }
        return;
    }
    if (!edit->items[*index].isActive()) return;
    if (edit->items[*index].partialFile) {
        if (!partialFileIsIntact(*index)) {
            fileWasReplaced(*index);
            return;
        }
    }
    auto& record = edit->items[*index];
    if (record.totalBytes >= 1 && record.receivedBytes < record.totalBytes) {
        // Ended short of its announced size: the connection was lost, never a
        // complete file. The partial file stays, still claimed, for a retry.
        record.state = BrowserDownloadItem::State::failed(BrowserStrings::downloadTruncated().toStdString());
        record.canResume = false;
        forgetProgress(id);
        persist();
        post(BrowserStrings::downloadFailedPrefix().toStdString() + record.fileName, scopeOf(record),
             BrowserDownloadNotice::Action::RetryDownload, id);
        return;
    }
    if (record.partialFile) fileSystem_.clearOwnerMark(record.fileURL);
    record.state = BrowserDownloadItem::State::completed();
    record.canResume = false;
    record.partialFile.reset();
    record.finishedAt = clock_.now();
    if (record.totalBytes < record.receivedBytes) record.totalBytes = record.receivedBytes;
    record.receivedBytes = record.totalBytes;
    forgetProgress(id);
    edit->missingFileIDs.erase(id);
    fileSystem_.markOrigin(record.fileURL, record.sourceURL, std::nullopt);
    persist();
    const std::string name = record.fileName;
    const BrowserScope scope = scopeOf(record);
    post(BrowserStrings::downloadFinishedPrefix().toStdString() + name, scope,
         BrowserDownloadNotice::Action::OpenDownload, id);
    if (scope == BrowserScope::Normal && !isAppActive_() && notifySystem_) {
        notifySystem_(BrowserStrings::downloadFinishedTitle().toStdString(), name);
    }
}

void BrowserDownloadCenter::downloadDidFail(const std::string& id, const std::string& reason, bool resumable) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index || edit->items[*index].state.kind() != Kind::Downloading) return;
    auto& record = edit->items[*index];
    record.state = BrowserDownloadItem::State::failed(reason);
    record.canResume = resumable;
    forgetProgress(id);
    persist();
    post(BrowserStrings::downloadFailedPrefix().toStdString() + record.fileName, scopeOf(record),
         BrowserDownloadNotice::Action::RetryDownload, id);
}

void BrowserDownloadCenter::downloadDidPause(const std::string& id, bool resumable) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index || edit->items[*index].state.kind() != Kind::Downloading) return;
    auto& record = edit->items[*index];
    record.state = resumable ? BrowserDownloadItem::State::paused()
                             : BrowserDownloadItem::State::failed(BrowserStrings::downloadInterrupted().toStdString());
    record.canResume = resumable;
    forgetProgress(id);
    persist();
}

void BrowserDownloadCenter::downloadDidStop(const std::string& id) {
    const auto edit = state_.edit();
    auto stopping = stoppingIncognito_.find(id);
    if (stopping != stoppingIncognito_.end()) {
        const Stopping stopped = stopping->second;
        stoppingIncognito_.erase(stopping);
        removeEmptyFile(stopped.url, stopped.confirmedAt);
        return;
    }
    auto index = indexOf(id);
    if (!index || edit->items[*index].state.kind() != Kind::Cancelled) return;
    const auto& record = edit->items[*index];
    if (!record.partialFile) removeEmptyFile(record.fileURL, record.createdAt);
}

// The user's actions

void BrowserDownloadCenter::pause(const std::string& id) {
    auto index = indexOf(id);
    if (!index || state_->items[*index].state.kind() != Kind::Downloading) return;
    if (auto running = driver()) running->pause(id);
}

void BrowserDownloadCenter::resume(const std::string& id) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index || edit->items[*index].state.kind() != Kind::Paused) return;
    edit->items[*index].state = BrowserDownloadItem::State::downloading();
    continueOrRestart(*index);
    edit->items[*index].canResume = false;
    persist();
}

void BrowserDownloadCenter::continueOrRestart(std::size_t index) {
    const auto& record = state_->items[index];
    auto running = driver();
    if (running) running->preparePublicResource(record.id(), record.publicResourceKind);
    if (record.canResume) {
        // Resume data is only good for the very file written so far.
        if (partialFileIsIntact(index) && running && running->resume(record.id())) return;
        if (running) running->discardResumeData(record.id());
    }
    restartDownload(index);
}

void BrowserDownloadCenter::restartDownload(std::size_t index) {
    const auto edit = state_.edit();
    if (!edit->items[index].sourceURL) {
        edit->items[index].state =
            BrowserDownloadItem::State::failed(BrowserStrings::downloadCannotRetry().toStdString());
        return;
    }
    removeOwnPartialFile(index);
    const QUrl ownFolder = folderOf(edit->items[index].fileURL);
    const QUrl folder = fileSystem_.isUsableDirectory(ownFolder) ? ownFolder : effectiveDirectory();
    auto& record = edit->items[index];
    const std::string name = uniqueFileName(record.fileName, folder, record.id());
    record.fileName = name;
    record.fileURL = fileIn(folder, name);
    record.receivedBytes = 0;
    record.finishedAt.reset();
    edit->missingFileIDs.erase(record.id());
    if (auto running = driver()) running->restart(record.id(), *record.sourceURL, record.fileURL, scopeOf(record));
}

void BrowserDownloadCenter::cancelAt(std::size_t index) {
    const auto edit = state_.edit();
    auto& record = edit->items[index];
    if (auto running = driver()) running->cancel(record.id());
    record.state = BrowserDownloadItem::State::cancelled();
    record.canResume = false;
    forgetProgress(record.id());
    if (!record.partialFile) {
        removeEmptyFile(record.fileURL, record.createdAt);
    } else {
        removeOwnPartialFile(index);
    }
}

void BrowserDownloadCenter::cancel(const std::string& id) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index || !edit->items[*index].isActive()) return;
    cancelAt(*index);
    persist();
}

void BrowserDownloadCenter::retry(const std::string& id) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index) return;
    const Kind kind = edit->items[*index].state.kind();
    if (kind != Kind::Failed && kind != Kind::Cancelled) return;
    auto& record = edit->items[*index];
    if (!record.sourceURL && !record.canResume) {
        post(BrowserStrings::downloadCannotRetry().toStdString(), scopeOf(record));
        return;
    }
    record.state = BrowserDownloadItem::State::downloading();
    continueOrRestart(*index);
    edit->items[*index].canResume = false;
    persist();
}

void BrowserDownloadCenter::open(const std::string& id) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index || edit->items[*index].state.kind() != Kind::Completed) return;
    const auto& record = edit->items[*index];
    if (!fileSystem_.fileExists(record.fileURL)) {
        edit->missingFileIDs.insert(id);
        post(BrowserStrings::downloadFileMissing().toStdString(), scopeOf(record));
        return;
    }
    // A file that runs code is never launched from here, whoever asks.
    if (BrowserDownloadRules::isDangerous(record.fileName)) {
        reveal(record.fileURL, scopeOf(record));
        return;
    }
    if (!fileSystem_.open(record.fileURL)) post(BrowserStrings::downloadNoApplication().toStdString(), scopeOf(record));
}

void BrowserDownloadCenter::showInFileManager(const std::string& id) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index) return;
    const auto& record = edit->items[*index];
    if (fileSystem_.fileExists(record.fileURL)) {
        reveal(record.fileURL, scopeOf(record));
        return;
    }
    if (record.state.kind() == Kind::Completed) edit->missingFileIDs.insert(id);
    post(BrowserStrings::downloadFileMissing().toStdString(), scopeOf(record));
}

void BrowserDownloadCenter::reveal(const QUrl& file, BrowserScope scope) {
    // Without a file manager the user is told where the file is.
    const std::string folder = QFileInfo(file.toLocalFile()).absolutePath().toStdString();
    fileSystem_.showInFileManager(file, [self = QPointer<BrowserDownloadCenter>(this), folder, scope] {
        if (self) self->post(BrowserStrings::downloadsNoFileManager().toStdString() + folder, scope);
    });
}

void BrowserDownloadCenter::openDirectory(BrowserScope scope) {
    // Answered as a row's "show in folder" is: without a file manager the user is told where to look.
    const std::string folder = state_->directory.toLocalFile().toStdString();
    fileSystem_.openDirectory(state_->directory, [self = QPointer<BrowserDownloadCenter>(this), folder, scope] {
        if (self) self->post(BrowserStrings::downloadsNoFileManager().toStdString() + folder, scope);
    });
}

void BrowserDownloadCenter::removeAt(std::size_t index) {
    const auto edit = state_.edit();
    if (edit->items[index].isActive()) cancelAt(index);
    if (edit->items[index].state.kind() != Kind::Completed) removeOwnPartialFile(index);
    const std::string id = edit->items[index].id();
    edit->items.erase(edit->items.begin() + static_cast<std::ptrdiff_t>(index));
    edit->missingFileIDs.erase(id);
    persist();
}

void BrowserDownloadCenter::removeRecord(const std::string& id) {
    const auto edit = state_.edit();
    if (auto index = indexOf(id)) removeAt(*index);
}

void BrowserDownloadCenter::deleteFile(const std::string& id) {
    const auto edit = state_.edit();
    auto index = indexOf(id);
    if (!index) return;
    const auto& record = edit->items[*index];
    if (record.state.kind() == Kind::Completed && fileSystem_.fileExists(record.fileURL) &&
        !fileSystem_.moveToTrash(record.fileURL)) {
        post(BrowserStrings::downloadDeleteFailed().toStdString(), scopeOf(record));
        return;
    }
    removeAt(*index);
}

void BrowserDownloadCenter::clearFinished(BrowserScope scope) {
    const auto edit = state_.edit();
    std::set<std::string> ids;
    for (const auto& record : edit->items) {
        if (scopeOf(record) == scope && isFinished(record)) ids.insert(record.id());
    }
    if (ids.empty()) return;
    for (std::size_t i = 0; i < edit->items.size(); ++i) {
        if (ids.count(edit->items[i].id()) && edit->items[i].state.kind() != Kind::Completed) {
            removeOwnPartialFile(i);
        }
    }
    std::erase_if(edit->items, [&](const BrowserDownloadItem& r) { return ids.count(r.id()) > 0; });
    for (const auto& id : ids) edit->missingFileIDs.erase(id);
    persist();
}

void BrowserDownloadCenter::changeDirectory(const QUrl& folder, BrowserScope scope) {
    const auto edit = state_.edit();
    if (!fileSystem_.isUsableDirectory(folder)) {
        post(BrowserStrings::downloadFolderUnusable().toStdString(), scope);
        return;
    }
    const QString path = standardizedPath(folder);
    edit->directory = QUrl::fromLocalFile(path);
    if (path == standardizedPath(fileSystem_.defaultDirectory())) {
        customDirectoryPath_.reset();
    } else {
        customDirectoryPath_ = path.toStdString();
    }
    persist();
}

void BrowserDownloadCenter::endIncognitoSession() {
    const auto edit = state_.edit();
    const auto waiting = edit->confirmations;
    for (const auto& confirmation : waiting) {
        if (confirmation.scope == BrowserScope::Incognito) cancelConfirmation(confirmation.id);
    }
    for (std::size_t i = 0; i < edit->items.size(); ++i) {
        auto& record = edit->items[i];
        if (!record.isIncognito || !record.isActive()) continue;
        stoppingIncognito_[record.id()] = Stopping{record.fileURL, record.createdAt};
        if (auto running = driver()) running->cancel(record.id());
        if (record.partialFile) {
            removeOwnPartialFile(i);
        } else {
            removeEmptyFile(record.fileURL, record.createdAt);
        }
        forgetProgress(record.id());
    }
    std::erase_if(edit->items, [](const BrowserDownloadItem& r) { return r.isIncognito; });
    sessions_.erase(BrowserScope::Incognito);
}

}  // namespace qiv
