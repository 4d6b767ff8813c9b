#pragma once

#include "CoreKit/WireWord.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <optional>
#include <set>
#include <string_view>

namespace qiv {

// A modifier key of a shortcut. The names are the stored words; on Linux
// command is Ctrl, option is Alt and control is Super.
enum class ShellModifier {
    Control,  // "control", Super
    Option,   // "option", Alt
    Shift,    // "shift", Shift
    Command,  // "command", Ctrl
};

inline constexpr std::array<ShellModifier, 4> allShellModifiers{
    ShellModifier::Control,
    ShellModifier::Option,
    ShellModifier::Shift,
    ShellModifier::Command,
};

// Stored global hotkeys name modifiers by these words; exact and case-sensitive.
std::string_view toWire(ShellModifier modifier);
template <>
std::optional<ShellModifier> fromWire<ShellModifier>(std::string_view word);

// The key's name on Linux: "Super", "Alt", "Shift", "Ctrl".
QString linuxName(ShellModifier modifier);
// The names of the modifiers held, in the order Linux texts write them:
// Super, Ctrl, Alt, Shift.
QStringList linuxNames(const std::set<ShellModifier>& modifiers);

}  // namespace qiv
