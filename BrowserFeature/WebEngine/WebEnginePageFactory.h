#pragma once

#include "BrowserFeature/Engine/BrowserWebPageFactory.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>
#include <vector>

class QWebEngineProfile;

namespace qiv {

class WebEngineDownloadDriver;

// Where the normal scope's profile keeps its data and its cache.
struct WebEngineStorageFolders {
    QString data;
    QString cache;

    // The application's data and cache folders, a "WebEngine" folder in each.
    static WebEngineStorageFolders standard();
};

// Makes the WebTabPage of each tab of one window scope over the scope's
// profile: for the normal scope one named, persistent profile under the
// storage folders; for each incognito factory an off-the-record profile of
// its own, which refuses third-party cookies. Every profile keeps windows
// from opening by script, accepts full screen, shows no engine error pages
// and refuses the browser's own schemes. A Qt profile must outlive its pages,
// so the factory keeps a weak list of the engine pages it made, and deletes
// those still alive before it deletes the profile.
class WebEnginePageFactory final : public BrowserWebPageFactory {
public:
    explicit WebEnginePageFactory(BrowserScope scope, WebEngineStorageFolders folders = WebEngineStorageFolders::standard(),
                                  WebTabPage::SecondsClock clock = {}, std::shared_ptr<Sleeper> sleeper = {});
    ~WebEnginePageFactory() override;
    WebEnginePageFactory(const WebEnginePageFactory&) = delete;
    WebEnginePageFactory& operator=(const WebEnginePageFactory&) = delete;

    BrowserScope scope() const noexcept { return scope_; }
    // The scope's profile; none after releaseDataStore() until the next page.
    QWebEngineProfile* dataStore() const { return profile_.get(); }

    std::unique_ptr<BrowserWebPage> makePage(const std::string& tabID, BrowserWebPageEventsLink events) override;

    // The driver of the scope's downloads: it hears every profile of the
    // factory and lets go of it before the profile goes. Held weakly.
    void setDownloadDriver(WebEngineDownloadDriver* driver);

    // Incognito only: deletes the engine pages still alive, then the profile
    // and everything it held. A later page gets a new profile. The normal
    // scope keeps its profile.
    QCoro::Task<void> releaseDataStore();

private:
    std::unique_ptr<QWebEngineProfile> makeProfile() const;
    void releasePages();

    BrowserScope scope_;
    WebEngineStorageFolders folders_;
    WebTabPage::SecondsClock clock_;
    std::shared_ptr<Sleeper> sleeper_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::vector<QPointer<QWebEnginePage>> pages_;
    QPointer<WebEngineDownloadDriver> downloads_;
};

}  // namespace qiv
