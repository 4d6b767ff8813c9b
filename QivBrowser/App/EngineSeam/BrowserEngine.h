#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadDriving.h"
#include "BrowserFeature/Library/BrowserWebsiteDataClearing.h"
#include "BrowserFeature/PagePort/BrowserWebPageFactory.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace qiv {

class BrowserDownloadCenter;
class SystemDownloadFileSystem;

// The pages of one incognito window: a factory of their own and the release
// of its data store (may be empty).
struct BrowserIncognitoPages {
    std::shared_ptr<BrowserWebPageFactory> pages;
    std::function<QCoro::Task<void>()> releaseDataStore;
};

// The pieces of the browser bound to the web engine, in the order they are
// made: the download driver, the normal scope's page factory and the
// website-data cleaner (which may be absent), then the incognito scope's page
// factory maker (one factory per window) and the discarding of the driver's
// incognito helpers (may be empty). The web engine's module hands them to the
// program (QivBrowser/App/EngineSeam/WebEngineModule.h), so they stand apart from the
// container that takes them (BrowserLifecycle).
struct BrowserEngine {
    std::shared_ptr<BrowserDownloadDriving> driver;
    std::unique_ptr<BrowserWebPageFactory> pages;
    std::unique_ptr<BrowserWebsiteDataClearing> websiteData;
    std::function<BrowserIncognitoPages()> incognitoPages;
    std::function<void()> releaseIncognitoHelpers;
    // Brings the engine up (may be empty): called when the browser starts.
    std::function<void()> start;
    // Whatever else the maker must keep alive as long as the pieces.
    std::shared_ptr<void> keep;
};

// Makes them over the centre and the file system, which outlive them.
using BrowserEngineMaker = std::function<BrowserEngine(BrowserDownloadCenter&, SystemDownloadFileSystem&)>;

}  // namespace qiv
