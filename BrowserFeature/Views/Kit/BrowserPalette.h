#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DomainKit/Browser/BrowserScope.h"

namespace qiv {

// The colours of a browser window's chrome: the light set for normal windows,
// the dark set for the incognito window. Handed down from the window root as
// a `const BrowserPalette&`, so one view draws both windows. Every slot can be
// set, so a view may copy a palette and change single colours.
struct BrowserPalette {
    QivColorToken chromeBackground;
    QivColorToken cardBorder;
    QivColorToken tabStripBackground;
    QivColorToken activeTabBackground;
    QivColorToken hoverBackground;
    QivColorToken toolbarBackground;
    QivColorToken buttonHoverBackground;
    QivColorToken omniboxBackground;
    QivColorToken contentBackground;
    QivColorToken panelBackground;
    QivColorToken subtleBackground;
    QivColorToken divider;
    QivColorToken textPrimary;
    QivColorToken textSecondary;
    QivColorToken textTertiary;
    QivColorToken icon;
    QivColorToken iconTertiary;
    QivColorToken iconDisabled;
    QivColorToken accent;
    QivColorToken faviconTileBackground;
    QivColorToken badgeBackground;
    QivColorToken vpnChipBackground;
    QivColorToken vpnChipText;
    bool isDark = false;

    static const BrowserPalette& light();
    static const BrowserPalette& incognito();
    // The incognito set for the incognito scope, the light set otherwise.
    static const BrowserPalette& forScope(BrowserScope scope);

    friend bool operator==(const BrowserPalette&, const BrowserPalette&) = default;
};

}  // namespace qiv
