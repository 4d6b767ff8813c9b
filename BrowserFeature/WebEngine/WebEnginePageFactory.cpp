#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"

#include "BrowserFeature/WebEngine/WebEngineDownloadDriver.h"
#include "BrowserFeature/WebEngine/WebEngineSchemes.h"

#include "CoreKit/Async/Spawn.h"
#include "CoreKit/AtomicFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtWebEngineCore/QWebEngineCookieStore>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineSettings>

#include <algorithm>
#include <filesystem>
#include <string>

namespace qiv {

namespace {

constexpr const char* profileName = "qiv-browser";

const SystemClock& webEnginePageFactoryClock() {
    static const SystemClock clock;
    return clock;
}

double webEnginePageFactoryUptimeSeconds() {
    return secondsFromDuration(webEnginePageFactoryClock().uptime());
}

// Holds the sleeper it waits on for as long as some page holds it.
std::shared_ptr<HeapRelease> systemHeapRelease(const std::shared_ptr<Sleeper>& sleeper) {
    return std::shared_ptr<HeapRelease>(new HeapRelease(webEnginePageFactoryClock(), *sleeper),
                                        [sleeper](HeapRelease* release) { delete release; });
}

void removeFolders(const WebEngineStorageFolders& folders) {
    QDir(folders.data).removeRecursively();
    QDir(folders.cache).removeRecursively();
}

// Whether this process still has a file below the folders open. The engine
// keeps a profile's storage in this process: its cookie database, site
// storage and cache stay open on the engine's threads for a while after the
// profile was deleted, and what they write on the way out would outlive a
// removal made before they let go.
bool holdsFilesBelow(const WebEngineStorageFolders& folders) {
    std::vector<std::string> prefixes;
    for (const QString& folder : {folders.data, folders.cache}) {
        // The descriptors name the files by their real path.
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (!real.isEmpty()) prefixes.push_back(QFile::encodeName(real).toStdString() + '/');
    }
    if (prefixes.empty()) return false;
    // Descriptors come and go on the engine's threads meanwhile: no step throws.
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(it->path(), unreadable).string();
        for (const auto& prefix : prefixes)
            if (target.starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace

WebEnginePageFactory::WebEnginePageFactory(BrowserScope scope, WebEngineStorageFolders folders,
                                           WebTabPage::SecondsClock clock, std::shared_ptr<Sleeper> sleeper,
                                           Start start, std::shared_ptr<HeapRelease> heapRelease)
    : scope_(scope),
      folders_(std::move(folders)),
      clock_(clock ? std::move(clock) : WebTabPage::SecondsClock(webEnginePageFactoryUptimeSeconds)),
      sleeper_(sleeper ? std::move(sleeper) : std::make_shared<TimerSleeper>()),
      heapRelease_(heapRelease ? std::move(heapRelease) : systemHeapRelease(sleeper_)),
      current_(folders_),
      sweeper_(std::make_unique<QObject>()) {
    // The program sweeps at its start too, before it loads the engine; a second sweep finds nothing.
    if (scope_ == BrowserScope::Normal) current_ = folders_.sweepLeftovers();
    if (start == Start::Now) profile_ = makeProfile();
}

WebEnginePageFactory::~WebEnginePageFactory() {
    lifetime_.end();
    sweeper_.reset();
    releasePages();
    // Their pages first, as for the current profile; the folders stay for
    // the next start to remove.
    for (auto& retired : retired_) retireProfile(std::move(retired.profile), retired.pages);
}

std::unique_ptr<QWebEngineProfile> WebEnginePageFactory::makeProfile() const {
    std::unique_ptr<QWebEngineProfile> profile;
    if (scope_ == BrowserScope::Normal) {
        profile = std::make_unique<QWebEngineProfile>(QString::fromLatin1(profileName));
        profile->setPersistentStoragePath(current_.data);
        profile->setCachePath(current_.cache);
    } else {
        profile = std::make_unique<QWebEngineProfile>();
        // Runs on the engine's IO thread: it reads only the request.
        profile->cookieStore()->setCookieFilter(
            [](const QWebEngineCookieStore::FilterRequest& request) { return !request.thirdParty; });
    }
    auto* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    // The browser shows its own error page.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    installRefusingSchemeHandlers(*profile);
    return profile;
}

std::unique_ptr<BrowserWebPage> WebEnginePageFactory::makePage(const std::string& tabID,
                                                               BrowserWebPageEventsLink events) {
    start();
    auto page = std::make_unique<WebTabPage>(tabID, std::move(events), profile_.get(), scope_, clock_, sleeper_,
                                             resourceDownloads_, heapRelease_);
    std::erase_if(pages_, [](const QPointer<QWebEnginePage>& p) { return p.isNull(); });
    pages_.emplace_back(page->enginePage());
    return page;
}

void WebEnginePageFactory::start() {
    if (profile_) return;
    profile_ = makeProfile();
    if (downloads_) downloads_->attach(scope_, profile_.get());
}

void WebEnginePageFactory::setDownloadDriver(WebEngineDownloadDriver* driver) {
    downloads_ = driver;
    if (downloads_ && profile_) downloads_->attach(scope_, profile_.get());
    // The helper's checked requests are public resources: the driver fetches
    // them without the profile's cookies. One attached by hand stays.
    if (driver && !resourceDownloads_) {
        resourceDownloads_ = [driver =
                                  QPointer<WebEngineDownloadDriver>(driver)](const BrowserDownloadRequest& request) {
            if (driver && request.url)
                driver->startPublicResource(*request.url, request.publicResourceKind.value_or(std::string()),
                                            request.scope, request.pageURL, request.tabID);
        };
    }
}

void WebEnginePageFactory::releasePages() {
    if (downloads_) downloads_->releaseHelper(scope_);
    const auto pages = std::move(pages_);
    pages_.clear();
    retireProfile(std::move(profile_), pages);
}

void WebEnginePageFactory::retireProfile(std::unique_ptr<QWebEngineProfile> profile,
                                         const std::vector<QPointer<QWebEnginePage>>& pages) {
    for (const auto& page : pages)
        if (page) WebTabEnginePage::release(page.data());
    if (!profile) return;
    // A page whose box the engine is still returning from goes a moment
    // later; the profile stays until the last such page has gone.
    std::shared_ptr<QWebEngineProfile> kept(profile.release());
    for (const auto& page : pages)
        if (page) QObject::connect(page.data(), &QObject::destroyed, page.data(), [kept] {});
}

void WebEnginePageFactory::renewStorage() {
    if (scope_ != BrowserScope::Normal || folders_.data.isEmpty()) return;
    const QString suffix = QStringLiteral("-") + QUuid::createUuid().toString(QUuid::Id128);
    const WebEngineStorageFolders fresh = folders_.withSuffix(suffix);
    try {
        AtomicFile::write(folders_.markerPath(), suffix.toStdString());
    } catch (const std::exception& error) {
        qWarning("网站数据的新存储位置无法记录：%s", error.what());
    }
    std::erase_if(pages_, [](const QPointer<QWebEnginePage>& p) { return p.isNull(); });
    for (const auto& page : pages_)
        QObject::connect(page.data(), &QObject::destroyed, sweeper_.get(),
                         [this] { QTimer::singleShot(0, sweeper_.get(), [this] { sweepRetired(); }); });
    retired_.push_back(Retired{std::move(profile_), current_, std::move(pages_)});
    pages_.clear();
    current_ = fresh;
    profile_ = makeProfile();
    // Before the old profile can go: the driver's hidden page lives in it.
    if (downloads_) downloads_->attach(scope_, profile_.get());
    sweepRetired();
    // The owners make their live pages again, in the fresh storage; the old
    // profile goes once the last of its pages has.
    announceStorageRenewed();
}

void WebEnginePageFactory::sweepRetired() {
    // A profile goes only after its pages: the engine needs it while they live.
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (std::any_of(it->pages.begin(), it->pages.end(), [](const auto& p) { return !p.isNull(); })) {
            ++it;
            continue;
        }
        const WebEngineStorageFolders folders = it->folders;
        it->profile.reset();
        it = retired_.erase(it);
        // The engine ends a profile on its own threads: the folders go once
        // it has held none of their files at two looks in a row (it may open
        // one again to write it on the way out), or after a bound, and once
        // more a little later for what it wrote last.
        spawn(
            [this, folders](CancelToken token) -> QCoro::Task<void> {
                const auto alive = lifetime_.watch();
                for (int check = 0, quiet = 0; check < letGoChecks; ++check) {
                    quiet = holdsFilesBelow(folders) ? 0 : quiet + 1;
                    if (quiet == 2) break;
                    const auto outcome = co_await sleeper_->sleepQuietly(letGoInterval, token);
                    if (!alive || outcome == SleepOutcome::Cancelled) co_return;
                }
                removeFolders(folders);
                const auto outcome = co_await sleeper_->sleepQuietly(lateWritesDelay, token);
                if (!alive || outcome == SleepOutcome::Cancelled) co_return;
                removeFolders(folders);
            },
            sweeper_.get());
    }
}

void WebEnginePageFactory::reloadOpenPages() {
    for (const auto& page : pages_)
        if (page) page->triggerAction(QWebEnginePage::Reload);
}

QCoro::Task<void> WebEnginePageFactory::releaseDataStore() {
    if (scope_ != BrowserScope::Incognito || !profile_) co_return;
    // Off the record: its cookies, cache and storage were in memory only.
    releasePages();
    co_return;
}

}  // namespace qiv
