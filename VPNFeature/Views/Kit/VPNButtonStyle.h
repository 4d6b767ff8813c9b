#pragma once

#include "DesignKit/Views/QivButton.h"

namespace qiv {

// The VPN screens' four button looks.

// The brand gradient under button text, radius 14.
struct VPNPrimaryButtonStyle {
    double height = 44;
    operator QivButtonStyle() const;
};

// Brand text on the brand tint, radius 12.
struct VPNSecondaryButtonStyle {
    double height = 44;
    operator QivButtonStyle() const;
};

// Button text on the danger colour, 44 high, radius 14.
struct VPNDangerButtonStyle {
    operator QivButtonStyle() const;
};

// Body text in `token`, no background, the label's own size.
struct VPNLinkButtonStyle {
    QivColorToken token;
    operator QivButtonStyle() const;
};

}  // namespace qiv
