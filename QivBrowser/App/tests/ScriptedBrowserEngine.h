#pragma once

#include "BrowserFeature/tests/ScriptedBrowserWebPage.h"
#include "QivBrowser/App/Composition/AppContainer.h"

#include <memory>

namespace qiv::test {

// The container's browser without the web engine: scripted pages that all
// write to `log` (the incognito window's from a factory of their own), no
// download driver and no website-data cleaner.
inline AppContainer::BrowserEngineMaker scriptedBrowserEngine(
    std::shared_ptr<ScriptedBrowserPageLog> log = std::make_shared<ScriptedBrowserPageLog>()) {
    return [log](BrowserDownloadCenter&, SystemDownloadFileSystem&) {
        auto pages = std::make_unique<ScriptedBrowserWebPageFactory>();
        pages->log = log;
        AppContainer::BrowserEngine engine;
        engine.pages = std::move(pages);
        engine.incognitoPages = [log] {
            auto incognito = std::make_shared<ScriptedBrowserWebPageFactory>();
            incognito->log = log;
            return AppContainer::IncognitoPages{.pages = std::move(incognito), .releaseDataStore = {}};
        };
        return engine;
    };
}

}  // namespace qiv::test
