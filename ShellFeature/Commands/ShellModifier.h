#pragma once

#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// A modifier key of a shortcut, in the order shortcuts write them. The names
// are the design's; on Linux command is Ctrl, option is Alt and control is Meta.
enum class ShellModifier {
    Control,  // "control", ⌃
    Option,   // "option", ⌥
    Shift,    // "shift", ⇧
    Command,  // "command", ⌘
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

// The symbol of the design's compact form (ShellShortcut::display).
QString symbol(ShellModifier modifier);

}  // namespace qiv
