#pragma once

#include "ShellFeature/Commands/ShellModifier.h"
#include "ShellFeature/Commands/ShellShortcut.h"

#include <QtCore/QString>
#include <QtCore/Qt>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qiv {

// The fixed key tables of global hotkeys. A key code is the design's virtual
// key code (the code stored with a combination); a key name is lower case.
// Built once on first use, never changed afterwards.
namespace HotkeyKeys {

inline constexpr std::uint16_t escapeCode = 53;
inline constexpr std::uint16_t deleteCode = 51;

// Name → code, 81 entries.
const std::map<QString, std::uint16_t>& codes();
// Code → name, the inverse of codes().
const std::map<std::uint16_t, QString>& names();
// The ten modifier-key codes 54 to 63; never a hotkey key.
const std::set<std::uint16_t>& modifierCodes();
// A character typed with shift → the key that types it.
const std::map<QString, QString>& shiftedCharacters();

// Case-insensitive; "+" is the "=" key.
std::optional<std::uint16_t> keyCode(const QString& name);
std::optional<QString> name(std::uint16_t code);
// Qt's key for a key name of codes() (exact match) or any one character;
// Qt::Key_unknown for any other text.
Qt::Key qtKey(const QString& name);
// The key-cap text, the key's Linux name as the shell's shortcuts name it:
// "V", "F5", "Space", "Backspace", "Esc"; any other text upper-cased.
QString label(const QString& name);

struct PhysicalCombo {
    QString key;
    std::set<ShellModifier> modifiers;
    bool operator==(const PhysicalCombo&) const = default;
};
// The key presses a menu shortcut stands for: a shifted character as its key
// with shift added; "+" also as "=" without shift.
std::vector<PhysicalCombo> physicalCombos(const ShellShortcut& shortcut);

// On Linux the keys are X keysyms; the stored codes stay the ones above.
// A code no key has: what a press of a key outside the table records, so the
// rules refuse it.
inline constexpr std::uint16_t unknownCode = 0xFFFF;
// The keysym of a key name of codes() (its unshifted symbol: "1", not "!"); none for other names.
std::optional<std::uint32_t> keysym(const QString& name);
// The code of a press whose unshifted keysym is `keysym`: the table's code, a
// modifier code for a modifier or lock key (so recording passes over it), else unknownCode.
std::uint16_t code(std::uint32_t keysym);

}  // namespace HotkeyKeys

}  // namespace qiv
