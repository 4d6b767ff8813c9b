#pragma once

#include "BrowserFeature/Preferences/BrowserSearchEngineChoice.h"
#include "CoreKit/Types.h"

#include <optional>

namespace qiv {

// The user's browser options. Stored as one compact JSON object
// {"engine", "showsSuggestions", "searchInNewTab"} under "browser.preferences".
struct BrowserPreferences {
    BrowserSearchEngineChoice engine = BrowserSearchEngineChoice::Server;
    // Typing is matched against local bookmarks and history.
    bool showsSuggestions = true;
    bool searchInNewTab = false;

    Bytes encoded() const;
    // All or nothing: not JSON, not an object, a member missing or of another
    // type, or an engine that is not one of the seven words exactly gives
    // nothing, never a value with defaults filled in. Other members are ignored.
    static std::optional<BrowserPreferences> decoded(const Bytes& data);

    bool operator==(const BrowserPreferences&) const = default;
};

}  // namespace qiv
