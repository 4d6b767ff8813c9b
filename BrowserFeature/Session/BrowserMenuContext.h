#pragma once

#include "BrowserFeature/Session/BrowserMenuAccount.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <optional>

namespace qiv {

class BrowserSession;

// What the browser menu needs to know of its session, read once per drawing.
// Two readings of the same session state compare equal.
struct BrowserMenuContext {
    BrowserScope scope = BrowserScope::Normal;
    // The active tab shows a live web page.
    bool hasWebPage = false;
    // The active tab has an address to bookmark or share, and no internal page.
    bool canBookmark = false;
    double zoom = 1.0;
    // None in incognito.
    std::optional<BrowserMenuAccount> account;
    bool canOpenIncognito = false;
    bool canOpenSettings = false;
    bool canToggleFullScreen = false;
    bool canSavePDF = false;
    bool canTranslate = false;

    // The reading of `session` now.
    static BrowserMenuContext of(const BrowserSession& session);

    bool operator==(const BrowserMenuContext&) const = default;
};

}  // namespace qiv
