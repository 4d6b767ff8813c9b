#pragma once

#include "CoreKit/WireWord.h"

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// How the user wants the sidebar shown. The words are what the preference store keeps.
enum class SidebarPreference {
    Automatic,  // "automatic": collapsed while the window is narrow
    Expanded,   // "expanded"
    Collapsed,  // "collapsed"
};

inline constexpr std::array<SidebarPreference, 3> allSidebarPreferences{
    SidebarPreference::Automatic,
    SidebarPreference::Expanded,
    SidebarPreference::Collapsed,
};

std::string_view toWire(SidebarPreference preference);
template <>
std::optional<SidebarPreference> fromWire<SidebarPreference>(std::string_view word);

}  // namespace qiv
