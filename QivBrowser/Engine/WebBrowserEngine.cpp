#include "QivBrowser/Engine/WebBrowserEngine.h"

#include "BrowserFeature/WebEngine/WebEngineDownloadDriver.h"
#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebEngineWebsiteDataCleaner.h"

#include <memory>

namespace qiv {

BrowserEngineMaker WebBrowserEngine::maker(const Clock& clock, Sleeper& sleeper) {
    return [&clock, &sleeper](BrowserDownloadCenter& downloads, SystemDownloadFileSystem& files) {
        BrowserEngine engine;
        auto driver =
            std::make_shared<WebEngineDownloadDriver>(downloads, files, WebEngineDownloadDriver::standardStagingRoot());
        // The profile, and with it the engine's helper processes, waits for start().
        auto pages = std::make_unique<WebEnginePageFactory>(BrowserScope::Normal, WebEngineStorageFolders::standard(),
                                                            WebTabPage::SecondsClock{}, std::shared_ptr<Sleeper>{},
                                                            WebEnginePageFactory::Start::Later);
        pages->setDownloadDriver(driver.get());
        auto cleaner = std::make_unique<WebEngineWebsiteDataCleaner>(*pages, clock, sleeper);
        engine.start = [factory = pages.get(), watcher = cleaner.get()] {
            factory->start();
            watcher->watchDataStore();
        };
        engine.websiteData = std::move(cleaner);
        // The driver goes with the container; a factory made for a session
        // that outlives it only loses its downloads.
        const std::weak_ptr<WebEngineDownloadDriver> weakDriver = driver;
        engine.incognitoPages = [weakDriver] {
            auto incognito = std::make_shared<WebEnginePageFactory>(BrowserScope::Incognito);
            if (const auto held = weakDriver.lock()) incognito->setDownloadDriver(held.get());
            return BrowserIncognitoPages{
                .pages = incognito,
                .releaseDataStore = [incognito] { return incognito->releaseDataStore(); },
            };
        };
        engine.releaseIncognitoHelpers = [weakDriver] {
            if (const auto held = weakDriver.lock()) held->releaseHelper(BrowserScope::Incognito);
        };
        engine.driver = std::move(driver);
        engine.pages = std::move(pages);
        return engine;
    };
}

}  // namespace qiv
