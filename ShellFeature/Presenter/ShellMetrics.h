#pragma once

#include <QtCore/QPointF>
#include <QtCore/QSizeF>

// The shell's layout constants in device-independent pixels, for the sidebar,
// the title bar, the content insets and the tray panel.
namespace qiv::ShellMetrics {

inline constexpr QPointF windowButtonFirstCenter{24.5, 21};  // centre of the first window button
inline constexpr double windowButtonSpacing = 20;            // between the window buttons' centres
inline constexpr double expandedSidebarWidth = 233;
inline constexpr double collapsedSidebarWidth = 77;
inline constexpr double logoSize = 36;
inline constexpr double logoTop = 45;
inline constexpr double expandedLogoLeading = 21;
inline constexpr double brandTextLeading = 67;
inline constexpr double navTop = 103;
inline constexpr QSizeF expandedNavRowSize{203, 42};
inline constexpr QSizeF collapsedNavRowSize{48, 42};
inline constexpr double navRowRadius = 12;
inline constexpr double navRowSpacing = 4;
inline constexpr double expandedSidebarInset = 15;
inline constexpr double navIconSize = 20;
inline constexpr double navIconLeading = 12;
inline constexpr double navLabelLeading = 44;
inline constexpr double userRowHeight = 46;
inline constexpr double avatarSize = 34;
inline constexpr double sidebarBottomInset = 17;
inline constexpr double titleBarHeight = 42;
inline constexpr double titleBarLeading = 12;
inline constexpr double titleBarTrailing = 20;
inline constexpr double sidebarButtonSize = 34;
inline constexpr double sidebarButtonRadius = 10;
inline constexpr double titleSpacing = 12;
inline constexpr QSizeF searchFieldSize{260, 34};
inline constexpr double searchIconLeading = 13;
inline constexpr double searchTextLeading = 37;
inline constexpr double keyCapTrailing = 7;
inline constexpr double toolSpacing = 10;
inline constexpr double contentInsetTop = 4;
inline constexpr double contentInsetHorizontal = 12;
inline constexpr double contentInsetBottom = 12;
inline constexpr double browserInsetHorizontal = 8;
inline constexpr double browserInsetBottom = 8;
inline constexpr double browserCornerRadius = 18;
inline constexpr double pageCardRadius = 24;
inline constexpr double menuBarPanelWidth = 336;
inline constexpr double menuBarPanelRadius = 16;

// The same five values in the full-size design.
namespace DesignOriginal {
inline constexpr double titleBarHeight = 56;
inline constexpr double titleBarLeading = 28;
inline constexpr double contentInsetHorizontal = 28;
inline constexpr double browserInsetHorizontal = 20;
inline constexpr double browserInsetBottom = 20;
}  // namespace DesignOriginal

}  // namespace qiv::ShellMetrics
