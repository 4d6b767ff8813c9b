#pragma once

#include "BrowserFeature/Preferences/BrowserPreferencesStoring.h"
#include "CoreKit/KeyValueStore.h"

namespace qiv {

// The preferences as JSON bytes under "browser.preferences" in the
// application's settings. Keeps no copy: every load reads the store. A text
// (not bytes) under the key, or bytes that do not decode, load as none and
// stay untouched until the next save. `store` must outlive this object.
class KeyValueBrowserPreferencesStore final : public BrowserPreferencesStoring {
public:
    static constexpr const char* key = "browser.preferences";

    explicit KeyValueBrowserPreferencesStore(KeyValueStore& store) : store_(store) {}

    std::optional<BrowserPreferences> loadBrowserPreferences() override;
    void saveBrowserPreferences(const BrowserPreferences& preferences) override;

private:
    KeyValueStore& store_;
};

}  // namespace qiv
