#pragma once

#include "BrowserFeature/Preferences/BrowserPreferencesStoring.h"

namespace qiv {

// Keeps the preferences for as long as the store lives.
class InMemoryBrowserPreferencesStore final : public BrowserPreferencesStoring {
public:
    explicit InMemoryBrowserPreferencesStore(std::optional<BrowserPreferences> saved) : saved_(saved) {}

    const std::optional<BrowserPreferences>& saved() const { return saved_; }

    std::optional<BrowserPreferences> loadBrowserPreferences() override { return saved_; }
    void saveBrowserPreferences(const BrowserPreferences& preferences) override { saved_ = preferences; }

private:
    std::optional<BrowserPreferences> saved_;
};

}  // namespace qiv
