#pragma once

#include <array>

namespace qiv {

// How the tray icon draws the brand letter for a status.
enum class TrayIconStyle {
    Dimmed,
    HalfFilled,
    Filled,
    Slashed,
};

inline constexpr std::array<TrayIconStyle, 4> allTrayIconStyles{
    TrayIconStyle::Dimmed,
    TrayIconStyle::HalfFilled,
    TrayIconStyle::Filled,
    TrayIconStyle::Slashed,
};

}  // namespace qiv
