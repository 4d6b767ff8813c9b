#include "BrowserFeature/Preferences/KeyValueBrowserPreferencesStore.h"

namespace qiv {

std::optional<BrowserPreferences> KeyValueBrowserPreferencesStore::loadBrowserPreferences() {
    const auto data = store_.bytes(key);
    if (!data) return std::nullopt;
    return BrowserPreferences::decoded(*data);
}

void KeyValueBrowserPreferencesStore::saveBrowserPreferences(const BrowserPreferences& preferences) {
    // The port reports nothing; a refused write leaves the old value.
    (void)store_.setBytes(key, preferences.encoded());
}

}  // namespace qiv
