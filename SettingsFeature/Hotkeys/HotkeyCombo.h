#pragma once

#include "CoreKit/Types.h"
#include "ShellFeature/Commands/GlobalHotkeyAction.h"
#include "ShellFeature/Commands/ShellModifier.h"
#include "ShellFeature/Commands/ShellShortcut.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <variant>

namespace qiv {

// A global hotkey: the key's code and lower-case name with its modifiers.
struct HotkeyCombo {
    std::uint16_t keyCode = 0;
    QString key;
    std::set<ShellModifier> modifiers;

    // None when the shortcut's key has no code ("+" is the "=" key).
    static std::optional<HotkeyCombo> from(const ShellShortcut& shortcut);

    // One cap per key, as the shell names its shortcuts' keys: the modifiers'
    // Linux names, then the key's label: "Super", "Ctrl", "Alt", "V".
    QStringList keyCaps() const;
    // The key caps joined by "+": "Super+Ctrl+Alt+V".
    QString display() const;

    // The shell's form, for a menu; none for a key the shell's shortcuts
    // cannot name (space, arrows, return, f13 and up …).
    std::optional<ShellShortcut> shellShortcut() const;

    bool operator==(const HotkeyCombo&) const = default;
};

// One combination per action, as the rules judge and the desktop registers them.
using HotkeyBindings = std::map<GlobalHotkeyAction, HotkeyCombo>;

// A user's change of one action's hotkey: removed, or another combination.
struct HotkeyCleared {
    bool operator==(const HotkeyCleared&) const = default;
};
using HotkeyOverride = std::variant<HotkeyCleared, HotkeyCombo>;
using HotkeyOverrides = std::map<GlobalHotkeyAction, HotkeyOverride>;

// One key press as recording captures it.
struct HotkeyKeyPress {
    std::uint16_t keyCode = 0;
    std::set<ShellModifier> modifiers;
    bool operator==(const HotkeyKeyPress&) const = default;
};

// The stored overrides document: {"<action>":{"combo":{"_0":{"keyCode":…,
// "key":…,"modifiers":[…]}}} or {"<action>":{"cleared":{}}}; modifiers in the
// order control, option, shift, command. Decoding throws JSONDecodingError.
namespace HotkeyCoding {

nlohmann::json encode(const HotkeyCombo& combo);
nlohmann::json encode(const HotkeyOverride& override);
HotkeyCombo decodeCombo(const nlohmann::json& value);
HotkeyOverride decodeOverride(const nlohmann::json& value);

// Compact UTF-8 JSON; an empty map gives an empty object.
Bytes encodeDocument(const HotkeyOverrides& overrides);
// All or nothing: a document that is not an object of valid overrides throws;
// members named by no action are dropped.
HotkeyOverrides decodeDocument(const Bytes& document);

}  // namespace HotkeyCoding

}  // namespace qiv
