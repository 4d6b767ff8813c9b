#pragma once

#include "DomainKit/Browser/BrowserTabKind.h"

#include <QtCore/QUrl>

namespace qiv {

// A navigation the user asked for that the page has not committed yet, with
// the kind the tab takes when it does.
struct BrowserPendingNavigation {
    QUrl url;
    BrowserTabKind kind = BrowserTabKind::Web;

    bool operator==(const BrowserPendingNavigation&) const = default;
};

}  // namespace qiv
