#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include "DesignKit/Tokens/QivColors.h"

namespace qiv {

const BrowserPalette& BrowserPalette::light() {
    namespace Bg = QivColors::Background;
    static const BrowserPalette palette{
        .chromeBackground = Bg::page,
        .cardBorder = QivColors::Border::default_,
        .tabStripBackground = Bg::muted,
        .activeTabBackground = Bg::card,
        .hoverBackground = Bg::brandTint,
        .toolbarBackground = Bg::card,
        .buttonHoverBackground = Bg::page,
        .omniboxBackground = Bg::page,
        .contentBackground = Bg::card,
        .panelBackground = Bg::card,
        .subtleBackground = Bg::page,
        .divider = QivColors::Border::default_,
        .textPrimary = QivColors::Text::primary,
        .textSecondary = QivColors::Text::secondary,
        .textTertiary = QivColors::Text::tertiary,
        .icon = QivColors::Icon::secondary,
        .iconTertiary = QivColors::Icon::tertiary,
        // A border token: the disabled icons are as faint as the strong border.
        .iconDisabled = QivColors::Border::strong,
        .accent = QivColors::Text::brand,
        .faviconTileBackground = Bg::brandTintStrong,
        .badgeBackground = Bg::brandTint,
        .vpnChipBackground = Bg::successTint,
        .vpnChipText = QivColors::Text::success,
        .isDark = false,
    };
    return palette;
}

const BrowserPalette& BrowserPalette::incognito() {
    namespace Dark = QivColors::DarkIncognito;
    static const BrowserPalette palette{
        .chromeBackground = Dark::page,
        .cardBorder = QivColors::Border::onDark,
        .tabStripBackground = Dark::page,
        .activeTabBackground = Dark::toolbar,
        .hoverBackground = Dark::surface,
        .toolbarBackground = Dark::toolbar,
        .buttonHoverBackground = Dark::surface,
        .omniboxBackground = Dark::page,
        .contentBackground = Dark::page,
        .panelBackground = Dark::card,
        .subtleBackground = Dark::surface,
        .divider = QivColors::Border::onDark,
        .textPrimary = Dark::textPrimary,
        .textSecondary = Dark::textBody,
        .textTertiary = Dark::textSecondary,
        .icon = Dark::toolbarIcon,
        .iconTertiary = Dark::placeholder,
        .iconDisabled = Dark::toolbarIconDisabled,
        .accent = Dark::infoIcon,
        .faviconTileBackground = Dark::surface,
        .badgeBackground = Dark::surface,
        .vpnChipBackground = Dark::successCardBg,
        .vpnChipText = Dark::successText,
        .isDark = true,
    };
    return palette;
}

const BrowserPalette& BrowserPalette::forScope(BrowserScope scope) {
    return scope == BrowserScope::Incognito ? incognito() : light();
}

}  // namespace qiv
