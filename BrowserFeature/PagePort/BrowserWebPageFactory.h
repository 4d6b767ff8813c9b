#pragma once

#include "BrowserFeature/PagePort/BrowserWebPage.h"
#include "BrowserFeature/PagePort/BrowserWebPageEvents.h"

#include <memory>
#include <string>

namespace qiv {

// Makes the page of one tab for one window scope. The page starts with
// nothing loaded, keeps `events` weakly and tags every report with `tabID`.
class BrowserWebPageFactory {
public:
    virtual ~BrowserWebPageFactory() = default;

    virtual std::unique_ptr<BrowserWebPage> makePage(const std::string& tabID, BrowserWebPageEventsLink events) = 0;
};

}  // namespace qiv
