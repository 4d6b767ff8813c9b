#include "BrowserFeature/WebEngine/WebEngineWebsiteDataCleaner.h"

#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "CoreKit/Async/Spawn.h"

#include <QtWebEngineCore/QWebEngineCookieStore>
#include <QtWebEngineCore/QWebEngineProfile>

namespace qiv {

WebEngineWebsiteDataCleaner::WebEngineWebsiteDataCleaner(WebEnginePageFactory& factory, const Clock& clock,
                                                         Sleeper& sleeper)
    : factory_(factory), clock_(clock), sleeper_(sleeper) {
    watch(factory_.dataStore());
}

void WebEngineWebsiteDataCleaner::watchDataStore() {
    watch(factory_.dataStore());
}

QByteArray WebEngineWebsiteDataCleaner::key(const QNetworkCookie& cookie) {
    return cookie.name() + '\n' + cookie.domain().toUtf8() + '\n' + cookie.path().toUtf8();
}

void WebEngineWebsiteDataCleaner::watch(QWebEngineProfile* profile) {
    if (watched_) disconnect(watched_->cookieStore(), nullptr, this, nullptr);
    journal_.clear();
    watched_ = profile;
    if (!profile) return;
    auto* store = profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
        journal_.insert_or_assign(key(cookie), Entry{cookie, clock_.now()});
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { journal_.erase(key(cookie)); });
}

QCoro::Task<bool> WebEngineWebsiteDataCleaner::clearWebsiteData(bool cookiesAndSiteData, bool cache,
                                                                std::optional<Date> since) {
    if (!cookiesAndSiteData && !cache) co_return true;
    const auto alive = lifetime_.watch();
    QWebEngineProfile* profile = factory_.dataStore();
    if (!profile) co_return false;
    bool complete = true;
    if (cookiesAndSiteData) {
        if (!since) {
            // The renewal has the open tabs' pages made again in the fresh
            // storage before the answer.
            profile->cookieStore()->deleteAllCookies();
            factory_.renewStorage();
            profile = factory_.dataStore();
            watch(profile);
        } else {
            for (const auto& [name, entry] : journal_)
                if (entry.added >= *since) profile->cookieStore()->deleteCookie(entry.cookie);
            // Site storage has no time: nothing of it was cleared.
            complete = false;
        }
    }
    if (cache) {
        // Only as a whole, which covers any range.
        profile->clearHttpCache();
        spawn(
            [this, alive](CancelToken token) -> QCoro::Task<void> {
                const auto outcome = co_await sleeper_.sleepQuietly(reloadDelay, token);
                if (!alive || outcome == SleepOutcome::Cancelled) co_return;
                factory_.reloadOpenPages();
            },
            this);
    }
    co_return complete;
}

}  // namespace qiv
