#pragma once

#include "BrowserFeature/Preferences/BrowserPreferences.h"

#include <optional>

namespace qiv {

// Where the browser preferences live. Neither operation fails: an unreadable
// value loads as none, and the session then starts from the defaults.
class BrowserPreferencesStoring {
public:
    virtual ~BrowserPreferencesStoring() = default;

    virtual std::optional<BrowserPreferences> loadBrowserPreferences() = 0;
    virtual void saveBrowserPreferences(const BrowserPreferences& preferences) = 0;
};

}  // namespace qiv
