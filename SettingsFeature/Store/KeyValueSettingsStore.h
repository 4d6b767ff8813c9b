#pragma once

#include "CoreKit/KeyValueStore.h"
#include "SettingsFeature/Store/SettingsStoring.h"

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace qiv {

// The settings store over the application's preferences, one key per value,
// read anew on every get and written at once on every set. The stored forms:
//   "settings.closeWindowBehavior"   text "menu_bar" or "quit"; only "quit" reads as quit
//   "settings.autoConnect.accounts"  text, a JSON array of the ids sorted ascending;
//                                    removed when empty; non-text and empty elements skipped
//   "settings.closeHintShown"        text "true" or "false" (see readsAsTrue)
//   "settings.hotkeys.enabled"       text "true" or "false"; anything else reads as on
//   "settings.hotkeys.overrides"     bytes, the overrides document; removed when empty;
//                                    a document that does not decode reads as none and stays
// A value of another kind (bytes where text is kept, or the reverse) reads as
// the default and stays until the next write of the same value. Writes report
// nothing: a refused one leaves the stored value, and the written one is kept
// in memory for the rest of the run (keepsOnlyThisRun() is then true), so the
// run behaves as if it was saved. Creating the store removes the former key
// "settings.autoConnect", unread. `store` must outlive this object.
class KeyValueSettingsStore final : public SettingsStoring {
public:
    static constexpr const char* closeWindowBehaviorKey = "settings.closeWindowBehavior";
    static constexpr const char* autoConnectAccountsKey = "settings.autoConnect.accounts";
    static constexpr const char* closeHintShownKey = "settings.closeHintShown";
    static constexpr const char* hotkeysEnabledKey = "settings.hotkeys.enabled";
    static constexpr const char* hotkeyOverridesKey = "settings.hotkeys.overrides";
    static constexpr const char* legacyAutoConnectKey = "settings.autoConnect";

    explicit KeyValueSettingsStore(KeyValueStore& store);

    // The preferences' usual conversion of a stored text to a flag, as the
    // close-hint flag reads it: "true" and "yes" in any letter case, or a
    // whole number other than 0; everything else is false.
    static bool readsAsTrue(const std::string& text);

    CloseWindowBehavior closeWindowBehavior() const override;
    void setCloseWindowBehavior(CloseWindowBehavior behavior) override;
    std::set<std::string> autoConnectAccounts() const override;
    void setAutoConnectAccounts(const std::set<std::string>& accounts) override;
    bool closeHintShown() const override;
    void setCloseHintShown(bool shown) override;
    bool hotkeysEnabled() const override;
    void setHotkeysEnabled(bool enabled) override;
    HotkeyOverrides hotkeyOverrides() const override;
    void setHotkeyOverrides(const HotkeyOverrides& overrides) override;
    bool keepsOnlyThisRun() const override;
    bool readFromLink() const override { return store_.readThroughLink(); }

private:
    // What a refused write left in memory: text, bytes, or removed.
    using RunValue = std::variant<std::monostate, std::string, Bytes>;

    std::optional<std::string> readText(const char* key) const;
    std::optional<Bytes> readData(const char* key) const;
    void write(const char* key, RunValue value);

    KeyValueStore& store_;
    std::map<std::string, RunValue> unsaved_;
};

}  // namespace qiv
