#pragma once

#include "BrowserFeature/Library/BrowserWebsiteDataClearing.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkCookie>

#include <chrono>
#include <map>

class QWebEngineProfile;

namespace qiv {

class WebEnginePageFactory;

// Clears the normal scope's website data on the Qt web engine, which can
// clear little by time: cookies are cleared by range from a journal of the
// cookies the engine added (and when) since the cleaner was made; the HTTP
// cache only as a whole, after which the open pages reload once the engine
// has had time to finish (it renews its network state at the end, cutting
// off loads begun before, and tells nobody when); site storage only
// all at once, by giving pages fresh storage (the factory has the open tabs'
// pages made again in it) and removing the old folders once no page uses them. Answers false whenever something asked
// for was not cleared: site storage for a range. Main thread only; the factory outlives the cleaner.
class WebEngineWebsiteDataCleaner final : public QObject, public BrowserWebsiteDataClearing {
    Q_OBJECT
public:
    WebEngineWebsiteDataCleaner(WebEnginePageFactory& factory, const Clock& clock, Sleeper& sleeper);

    // From clearing the cache to reloading the open pages.
    static constexpr std::chrono::seconds reloadDelay{2};

    QCoro::Task<bool> clearWebsiteData(bool cookiesAndSiteData, bool cache, std::optional<Date> since) override;

    // Keeps the journal of the factory's profile from now on: for a profile
    // made after the cleaner (a factory started later).
    void watchDataStore();

    // The cookies the journal holds, for checks.
    std::size_t journalSize() const { return journal_.size(); }

private:
    struct Entry {
        QNetworkCookie cookie;
        Date added;
    };

    void watch(QWebEngineProfile* profile);
    static QByteArray key(const QNetworkCookie& cookie);

    WebEnginePageFactory& factory_;
    const Clock& clock_;
    Sleeper& sleeper_;
    QPointer<QWebEngineProfile> watched_;
    // By name, domain and path: a cookie set again is modified again.
    std::map<QByteArray, Entry> journal_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
