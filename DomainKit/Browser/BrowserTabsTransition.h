#pragma once

#include "DomainKit/Browser/BrowserTabs.h"

namespace qiv {

// The outcome of a change of the tab set: the new set, and whether the
// incognito session begins (first incognito tab) or ends (last one closed).
struct BrowserTabsTransition {
    BrowserTabs tabs;
    bool startsIncognitoSession = false;
    bool endsIncognitoSession = false;

    bool operator==(const BrowserTabsTransition&) const = default;
};

}  // namespace qiv
