#pragma once

#include "CoreKit/Types.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace qiv {

// Clears the web engine's cookies with the other site data, and its caches,
// for data changed at or after `since` (everything when none). Answers whether
// everything asked for was cleared; the web engine implements it.
class BrowserWebsiteDataClearing {
public:
    virtual ~BrowserWebsiteDataClearing() = default;

    virtual QCoro::Task<bool> clearWebsiteData(bool cookiesAndSiteData, bool cache, std::optional<Date> since) = 0;
};

}  // namespace qiv
