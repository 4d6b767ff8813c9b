#pragma once

#include "SettingsFeature/Store/SettingsStoring.h"

namespace qiv {

// The five values in fields, for use without a preferences file; no default
// or coding applies. Single-thread use.
class InMemorySettingsStore final : public SettingsStoring {
public:
    struct Values {
        CloseWindowBehavior closeWindowBehavior = CloseWindowBehavior::KeepInMenuBar;
        std::set<std::string> autoConnectAccounts;
        bool closeHintShown = false;
        bool hotkeysEnabled = true;
        HotkeyOverrides hotkeyOverrides;
    };

    InMemorySettingsStore() = default;
    explicit InMemorySettingsStore(Values values) : values_(std::move(values)) {}

    CloseWindowBehavior closeWindowBehavior() const override { return values_.closeWindowBehavior; }
    void setCloseWindowBehavior(CloseWindowBehavior behavior) override { values_.closeWindowBehavior = behavior; }
    std::set<std::string> autoConnectAccounts() const override { return values_.autoConnectAccounts; }
    void setAutoConnectAccounts(const std::set<std::string>& accounts) override {
        values_.autoConnectAccounts = accounts;
    }
    bool closeHintShown() const override { return values_.closeHintShown; }
    void setCloseHintShown(bool shown) override { values_.closeHintShown = shown; }
    bool hotkeysEnabled() const override { return values_.hotkeysEnabled; }
    void setHotkeysEnabled(bool enabled) override { values_.hotkeysEnabled = enabled; }
    HotkeyOverrides hotkeyOverrides() const override { return values_.hotkeyOverrides; }
    void setHotkeyOverrides(const HotkeyOverrides& overrides) override { values_.hotkeyOverrides = overrides; }

private:
    Values values_;
};

}  // namespace qiv
