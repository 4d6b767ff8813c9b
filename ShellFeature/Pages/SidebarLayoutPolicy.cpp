#include "ShellFeature/Pages/SidebarLayoutPolicy.h"

#include <algorithm>

namespace qiv::SidebarLayoutPolicy {

double sidebarWidth(bool collapsed) {
    return collapsed ? 77 : 233;
}

double contentWidth(double windowWidth, bool collapsed) {
    return std::max(0.0, windowWidth - sidebarWidth(collapsed));
}

bool isCollapsed(double windowWidth, SidebarPreference preference) {
    switch (preference) {
        case SidebarPreference::Automatic: return windowWidth < autoCollapseBelowWidth;
        case SidebarPreference::Expanded: return false;
        case SidebarPreference::Collapsed: return true;
    }
    return false;
}

bool stacksTwoColumnPages(double windowWidth, bool collapsed) {
    return contentWidth(windowWidth, collapsed) < stackContentBelowWidth;
}

SidebarPreference toggled(double windowWidth, SidebarPreference preference) {
    return isCollapsed(windowWidth, preference) ? SidebarPreference::Expanded : SidebarPreference::Collapsed;
}

}  // namespace qiv::SidebarLayoutPolicy
