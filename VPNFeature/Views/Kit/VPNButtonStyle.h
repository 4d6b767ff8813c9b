#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivGradientToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <optional>

namespace qiv {

// How a VPN button looks: its text, its frame (full width at a height, or
// the label's own size), its background and how far it fades while pressed.
// No style changes its look when disabled: callers dim disabled buttons.
struct VPNButtonStyle {
    QivTextStyle text;
    QivColorToken textColour;
    std::optional<double> height;  // none: the label's own size
    std::optional<QivColorToken> fill;
    std::optional<QivGradientToken> gradient;  // drawn instead of `fill` when set
    double radius = 0;
    double pressedOpacity = 1;

    bool isFullWidth() const { return height.has_value(); }

    bool operator==(const VPNButtonStyle&) const = default;
};

// The brand gradient under button text, radius 14.
struct VPNPrimaryButtonStyle {
    double height = 44;
    operator VPNButtonStyle() const;
};

// Brand text on the brand tint, radius 12.
struct VPNSecondaryButtonStyle {
    double height = 44;
    operator VPNButtonStyle() const;
};

// Button text on the danger colour, 44 high, radius 14.
struct VPNDangerButtonStyle {
    operator VPNButtonStyle() const;
};

// Body text in `token`, no background, the label's own size.
struct VPNLinkButtonStyle {
    QivColorToken token;
    operator VPNButtonStyle() const;
};

}  // namespace qiv
