#pragma once

#include <QtCore/QSizeF>

namespace qiv {

// The fixed layout numbers of the browser's views, in logical pixels, in one
// place. Smaller paddings and font sizes belong to their views; a length
// derived from these (a capsule's half height) is derived, never copied.
struct BrowserMetrics {
    BrowserMetrics() = delete;

    // Card
    static constexpr double cardCornerRadius = 18;
    static constexpr double cardBorder = 1;

    // Tab strip
    static constexpr double tabStripHeight = 42;
    static constexpr double tabStripLeading = 8;
    static constexpr double tabTop = 8;
    static constexpr double tabHeight = 34;
    static constexpr double activeTabWidth = 210;
    static constexpr double tabWidth = 190;
    static constexpr double tabSpacing = 2;
    static constexpr double tabCornerRadius = 10;
    static constexpr double tabFaviconLeading = 12;
    static constexpr double faviconSize = 16;
    static constexpr double tabTitleLeading = 36;
    static constexpr double tabCloseSize = 14;
    static constexpr double tabCloseTrailing = 10;
    static constexpr double addTabSize = 34;

    // Toolbar
    static constexpr double toolbarHeight = 50;
    static constexpr double toolbarLeading = 10;
    static constexpr double toolbarButtonSize = 32;
    static constexpr double toolbarButtonSpacing = 4;
    static constexpr double toolbarIconSize = 18;
    static constexpr double toolbarTrailingIconSize = 20;

    // Address field
    static constexpr double omniboxHeight = 36;
    static constexpr double omniboxRadius = 18;
    static constexpr double omniboxTextLeading = 14;
    static constexpr double omniboxStarTrailing = 12;

    // Suggestion panel
    static constexpr double suggestGap = 4.5;
    static constexpr double suggestRadius = 16;
    static constexpr double suggestInset = 9;
    static constexpr double suggestAddressRowHeight = 44;
    static constexpr double suggestRowHeight = 40;
    static constexpr double suggestRowRadius = 10;
    static constexpr double suggestIconLeading = 12;
    static constexpr double suggestTextLeading = 42;
    static constexpr double suggestHeaderHeight = 14;
    static constexpr double suggestFooterHeight = 34;

    // New-tab page
    static constexpr double homeLogoAreaTop = 65;
    static constexpr QSizeF homeLogoAreaSize{440, 172};
    static constexpr double homeSearchTop = 265;
    static constexpr QSizeF homeSearchSize{580, 54};
    static constexpr double homeSearchRadius = 27;
    static constexpr double homeSearchIconLeading = 21;
    static constexpr double homeSearchTextLeading = 53;
    static constexpr double homeSearchIconSize = 20;

    // Page chrome
    static constexpr double progressHeight = 2;
    static constexpr double findBarHeight = 40;
    static constexpr double vpnChipHeight = 26;
    static constexpr double vpnChipLeading = 6;

    // Browser menu and submenus
    static constexpr double menuWidth = 300;
    static constexpr double menuRadius = 14;
    static constexpr double menuInset = 7;
    static constexpr double menuProfileHeight = 51;
    static constexpr double menuProfileRadius = 10;
    static constexpr double menuAvatarSize = 30;
    static constexpr double menuRowHeight = 36;
    static constexpr double menuRowRadius = 8;
    static constexpr double menuIconLeading = 12;
    static constexpr double menuIconSize = 18;
    static constexpr double menuTextLeading = 42;
    static constexpr double menuDividerHeight = 9;
    static constexpr double menuZoomRowHeight = 40;
    static constexpr QSizeF menuZoomControlSize{108, 30};
    static constexpr double menuZoomStepWidth = 32;
    static constexpr double menuFullScreenSize = 30;
    static constexpr double menuGapBelowButton = 4.5;
    static constexpr double menuTrailingOverhang = 1;
    static constexpr double submenuWidth = 260;
    static constexpr double submenuRowHeight = 32;

    // Downloads page
    static constexpr double downloadsInset = 20;
    static constexpr double downloadsSideWidth = 220;
    static constexpr double downloadsFilterRowHeight = 38;
    static constexpr double downloadsFilterRowSpacing = 2;
    static constexpr double downloadsStorageCardHeight = 130;
    static constexpr double downloadsColumnSpacing = 20;
    static constexpr double downloadsTopRowHeight = 36;
    static constexpr double downloadsActiveCardHeight = 80;
    static constexpr double downloadsDoneRowHeight = 60;
    static constexpr double downloadsCardRadius = 14;
    static constexpr double downloadsActiveBadgeSize = 40;
    static constexpr double downloadsDoneBadgeSize = 36;
    static constexpr double downloadsCardSpacing = 10;

    // Incognito new-tab page
    static constexpr double incognitoIconTop = 56;
    static constexpr double incognitoIconSize = 72;
    static constexpr double incognitoColumnWidth = 766;
    static constexpr double incognitoCardHeight = 115;
    static constexpr double incognitoCardRadius = 16;
    static constexpr double incognitoCardSpacing = 14;
    static constexpr double incognitoVPNCardHeight = 73;
    // Room before the tabs for the window's own buttons.
    static constexpr double incognitoWindowTabLeading = 78;

    // History and bookmarks page
    static constexpr double libraryCardRadius = 24;

    // Incognito window
    static constexpr QSizeF incognitoWindowSize{1100, 760};
    static constexpr QSizeF incognitoWindowMinSize{720, 480};
};

}  // namespace qiv
