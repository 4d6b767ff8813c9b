#pragma once

#include "BrowserFeature/PagePort/BrowserWebPageFactory.h"
#include "BrowserFeature/WebEngine/Storage/WebEngineStorage.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <vector>

class QWebEngineProfile;

namespace qiv {

class WebEngineDownloadDriver;

// Makes the WebTabPage of each tab of one window scope over the scope's
// profile: for the normal scope one named, persistent profile under the
// storage folders (or, once its storage was renewed, under fresh folders
// beside them, named in a marker file "<data>.current"); for each incognito factory an off-the-record profile of
// its own, which refuses third-party cookies. Every profile keeps windows
// from opening by script, accepts full screen, shows no engine error pages
// and refuses the browser's own schemes. A Qt profile must outlive its pages,
// so the factory keeps a weak list of the engine pages it made, and deletes
// those still alive before it deletes the profile.
class WebEnginePageFactory final : public BrowserWebPageFactory {
public:
    // Later: no profile (and so none of the engine's helper processes) until
    // start() or the first page.
    enum class Start { Now, Later };

    explicit WebEnginePageFactory(BrowserScope scope,
                                  WebEngineStorageFolders folders = WebEngineStorageFolders::standard(),
                                  WebTabPage::SecondsClock clock = {}, std::shared_ptr<Sleeper> sleeper = {},
                                  Start start = Start::Now, std::shared_ptr<HeapRelease> heapRelease = {});
    ~WebEnginePageFactory() override;
    WebEnginePageFactory(const WebEnginePageFactory&) = delete;
    WebEnginePageFactory& operator=(const WebEnginePageFactory&) = delete;

    BrowserScope scope() const noexcept { return scope_; }
    // The scope's profile; none after releaseDataStore() until the next page.
    QWebEngineProfile* dataStore() const { return profile_.get(); }

    std::unique_ptr<BrowserWebPage> makePage(const std::string& tabID, BrowserWebPageEventsLink events) override;
    // Makes the scope's profile when there is none, heard by the driver.
    void start();
    // The profile, as start().
    void prepare() override { start(); }

    // Where the resource helper's valid requests go, for pages made from now
    // on; pages made before keep what they were given.
    void attachResourceDownloads(WebTabPage::ResourceDownloads downloads) { resourceDownloads_ = std::move(downloads); }
    // The driver of the scope's downloads: it hears every profile of the
    // factory and lets go of it before the profile goes, and takes the
    // resource helper's requests unless others were attached. Held weakly.
    void setDownloadDriver(WebEngineDownloadDriver* driver);

    // Incognito only: deletes the engine pages still alive, then the profile
    // and everything it held. A later page gets a new profile. The normal
    // scope keeps its profile.
    QCoro::Task<void> releaseDataStore();

    // Normal scope only: pages made from now on get a new profile over fresh,
    // empty data and cache folders, and the owners of pages are told to make
    // their live pages again. The old profile and its folders are deleted
    // once its last page is gone (or, if the application ends first, at the
    // next start).
    void renewStorage();
    // Reloads every live page of the current profile.
    void reloadOpenPages();
    // The folders the current profile uses.
    const WebEngineStorageFolders& currentFolders() const { return current_; }

    // How often, and how many times, a retired profile's folders are looked
    // at for files the engine still holds open before they are removed.
    static constexpr std::chrono::milliseconds letGoInterval{100};
    static constexpr int letGoChecks = 100;
    // How long after a retired profile's folders were removed they are removed again.
    static constexpr std::chrono::seconds lateWritesDelay{3};

private:
    struct Retired {
        std::unique_ptr<QWebEngineProfile> profile;
        WebEngineStorageFolders folders;
        std::vector<QPointer<QWebEnginePage>> pages;
    };

    std::unique_ptr<QWebEngineProfile> makeProfile() const;
    // Releases the current profile's pages, then the profile.
    void releasePages();
    // Releases the pages, then the profile once none of them is left.
    static void retireProfile(std::unique_ptr<QWebEngineProfile> profile,
                              const std::vector<QPointer<QWebEnginePage>>& pages);
    void sweepRetired();

    BrowserScope scope_;
    WebEngineStorageFolders folders_;
    WebTabPage::SecondsClock clock_;
    std::shared_ptr<Sleeper> sleeper_;
    // Shared by the pages; empty: one over the system's clock and the sleeper.
    std::shared_ptr<HeapRelease> heapRelease_;
    WebTabPage::ResourceDownloads resourceDownloads_;
    WebEngineStorageFolders current_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::vector<QPointer<QWebEnginePage>> pages_;
    QPointer<WebEngineDownloadDriver> downloads_;
    std::vector<Retired> retired_;
    // Context of the connections that sweep retired profiles.
    std::unique_ptr<QObject> sweeper_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
