#pragma once

#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

enum class DesignFrame;

// The four places the sidebar leads to, in sidebar order.
enum class SidebarDestination {
    Browser,      // "browser"
    Collections,  // "collections"
    VPN,          // "vpn"
    Me,           // "me"
};

inline constexpr std::array<SidebarDestination, 4> allSidebarDestinations{
    SidebarDestination::Browser,
    SidebarDestination::Collections,
    SidebarDestination::VPN,
    SidebarDestination::Me,
};

// The raw value, which is also the destination's id; case-sensitive.
std::string_view toWire(SidebarDestination destination);
template <>
std::optional<SidebarDestination> fromWire<SidebarDestination>(std::string_view word);

// The sidebar label.
QString title(SidebarDestination destination);
// The name of the symbol drawn beside the label; the views map it to an icon.
QString systemImage(SidebarDestination destination);
// The position in sidebar order, counted from 1: the digit of its shortcut.
int shortcutNumber(SidebarDestination destination);
// The page shown while the destination has no route; collections has none.
std::optional<DesignFrame> rootFrame(SidebarDestination destination);
// The title of the root page, or the destination's own title when there is none.
QString rootTitle(SidebarDestination destination);

}  // namespace qiv
