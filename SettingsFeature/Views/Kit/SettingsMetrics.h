#pragma once

#include <QtCore/QSizeF>

// The settings area's layout constants in logical pixels, read by every
// screen shown in it (the settings page and its navigation, the modals, and
// the about, invitation, messages, support and hotkey screens).
namespace qiv::SettingsMetrics {

inline constexpr double pageCardRadius = 24;
inline constexpr double aboutIconSize = 96;
inline constexpr double columnSpacing = 20;
inline constexpr double qrCardWidth = 400;
inline constexpr double groupRadius = 20;
inline constexpr double messageListWidth = 400;
inline constexpr double navWidth = 200;
inline constexpr double navRadius = 20;
inline constexpr double navInset = 10;
inline constexpr double navRowHeight = 40;
inline constexpr double navRowRadius = 10;
inline constexpr double navRowSpacing = 2;
inline constexpr double navTextLeading = 14;
inline constexpr double groupPadding = 20;
inline constexpr double groupTitleTop = 16;
inline constexpr double rowHeight = 64;
inline constexpr double groupSpacing = 16;
inline constexpr QSizeF toggleSize{42, 24};
inline constexpr double selectHeight = 34;
inline constexpr double keyRowHeight = 56;
inline constexpr double keyCapHeight = 28;
inline constexpr double keyCapRadius = 7;
inline constexpr double keyCapSpacing = 6;
inline constexpr double chatWidth = 380;
inline constexpr double modalWidth = 440;

// The router's margins around every page.
inline constexpr double pageInsetTop = 4;
inline constexpr double pageInsetSide = 12;
inline constexpr double pageInsetBottom = 12;

}  // namespace qiv::SettingsMetrics
