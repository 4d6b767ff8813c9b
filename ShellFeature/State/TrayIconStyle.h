#pragma once

#include <array>

namespace qiv {

// How the tray icon draws the brand letter for a status.
enum class MenuBarIconStyle {
    Dimmed,
    HalfFilled,
    Filled,
    Slashed,
};

inline constexpr std::array<MenuBarIconStyle, 4> allMenuBarIconStyles{
    MenuBarIconStyle::Dimmed,
    MenuBarIconStyle::HalfFilled,
    MenuBarIconStyle::Filled,
    MenuBarIconStyle::Slashed,
};

}  // namespace qiv
