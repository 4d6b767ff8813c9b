#pragma once

#include "ShellFeature/Pages/SidebarPreference.h"

#include <QtCore/QSizeF>

namespace qiv::SidebarLayoutPolicy {

// Widths in device-independent pixels. Every comparison is strict: at exactly
// 1100 the automatic sidebar is expanded, and content exactly 960 wide is not stacked.
inline constexpr QSizeF defaultWindowSize{1280, 800};
inline constexpr QSizeF minimumWindowSize{900, 600};
inline constexpr double autoCollapseBelowWidth = 1100;
inline constexpr double stackContentBelowWidth = 960;

// The sidebar column with its 1-pixel divider.
double sidebarWidth(bool collapsed);
// What the sidebar leaves of the window, never below 0.
double contentWidth(double windowWidth, bool collapsed);
bool isCollapsed(double windowWidth, SidebarPreference preference);
bool stacksTwoColumnPages(double windowWidth, bool collapsed);
// What a toggle makes of the preference: always an explicit choice.
SidebarPreference toggled(double windowWidth, SidebarPreference preference);

}  // namespace qiv::SidebarLayoutPolicy
