#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"

#include "BrowserFeature/WebEngine/WebEngineDownloadDriver.h"
#include "BrowserFeature/WebEngine/WebEngineSchemes.h"

#include <QtCore/QStandardPaths>
#include <QtWebEngineCore/QWebEngineCookieStore>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineSettings>

#include <algorithm>

namespace qiv {

namespace {

constexpr const char* profileName = "qiv-browser";

double uptimeSeconds() {
    static const SystemClock clock;
    return secondsFromDuration(clock.uptime());
}

}  // namespace

WebEngineStorageFolders WebEngineStorageFolders::standard() {
    return {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/WebEngine"),
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/WebEngine")};
}

WebEnginePageFactory::WebEnginePageFactory(BrowserScope scope, WebEngineStorageFolders folders,
                                           WebTabPage::SecondsClock clock, std::shared_ptr<Sleeper> sleeper)
    : scope_(scope),
      folders_(std::move(folders)),
      clock_(clock ? std::move(clock) : WebTabPage::SecondsClock(uptimeSeconds)),
      sleeper_(sleeper ? std::move(sleeper) : std::make_shared<TimerSleeper>()),
      profile_(makeProfile()) {}

WebEnginePageFactory::~WebEnginePageFactory() {
    releasePages();
    profile_.reset();
}

std::unique_ptr<QWebEngineProfile> WebEnginePageFactory::makeProfile() const {
    std::unique_ptr<QWebEngineProfile> profile;
    if (scope_ == BrowserScope::Normal) {
        profile = std::make_unique<QWebEngineProfile>(QString::fromLatin1(profileName));
        profile->setPersistentStoragePath(folders_.data);
        profile->setCachePath(folders_.cache);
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
    if (!profile_) {
        profile_ = makeProfile();
        if (downloads_) downloads_->attach(scope_, profile_.get());
    }
    auto page = std::make_unique<WebTabPage>(tabID, std::move(events), profile_.get(), scope_, clock_, sleeper_);
    std::erase_if(pages_, [](const QPointer<QWebEnginePage>& p) { return p.isNull(); });
    pages_.emplace_back(page->enginePage());
    return page;
}

void WebEnginePageFactory::setDownloadDriver(WebEngineDownloadDriver* driver) {
    downloads_ = driver;
    if (downloads_ && profile_) downloads_->attach(scope_, profile_.get());
}

void WebEnginePageFactory::releasePages() {
    if (downloads_) downloads_->releaseHelper(scope_);
    for (auto& page : pages_) delete page.data();
    pages_.clear();
}

QCoro::Task<void> WebEnginePageFactory::releaseDataStore() {
    if (scope_ != BrowserScope::Incognito || !profile_) co_return;
    releasePages();
    // Off the record: its cookies, cache and storage were in memory only.
    profile_.reset();
    co_return;
}

}  // namespace qiv
