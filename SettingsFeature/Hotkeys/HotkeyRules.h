#pragma once

#include "SettingsFeature/Hotkeys/HotkeyCombo.h"

#include <QtCore/QString>

#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace qiv {

// Whether a key press may become a global hotkey, the warning for a
// combination other applications commonly use, and each action's default.
// Pure; the tables are built once. Texts show combinations in their compact
// form (HotkeyCombo::display); the page turns that into the Linux form.
namespace HotkeyRules {

// A combination something else owns: the key name, the exact modifier set,
// and what it does, quoted in the refusal.
struct Reserved {
    QString key;
    std::set<ShellModifier> modifiers;
    QString usage;
    bool operator==(const Reserved&) const = default;
};

struct Accepted {
    HotkeyCombo combo;
    bool operator==(const Accepted&) const = default;
};
// The whole sentence the user is shown.
struct Rejected {
    QString message;
    bool operator==(const Rejected&) const = default;
};
using Verdict = std::variant<Accepted, Rejected>;

struct MenuShortcut {
    ShellShortcut shortcut;
    QString title;
};

// What Linux desktops, window managers, the X server and input methods take.
const std::vector<Reserved>& systemReserved();
// What other applications commonly use: a warning, not a refusal.
const std::vector<Reserved>& commonConflicts();
// The application's own menu keys, then the standard editing keys; made afresh on each call.
std::vector<MenuShortcut> menuShortcuts();

// The first failing test decides: the key is known, Ctrl or Super is held, no
// reserved row, no menu key, no combination of `others`.
Verdict evaluate(const HotkeyKeyPress& press, const HotkeyBindings& others);
// The warning for the first action (in action order) whose combination is a
// common conflict; none when there is none.
std::optional<QString> warning(const HotkeyBindings& bindings);
std::optional<HotkeyCombo> defaultCombo(GlobalHotkeyAction action);

}  // namespace HotkeyRules

}  // namespace qiv
