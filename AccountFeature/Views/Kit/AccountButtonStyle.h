#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"
#include "DesignKit/Views/QivButton.h"

#include <optional>

namespace qiv {

// How an account button looks in each of its states. Four kinds: the main
// action on the brand gradient, the alternative beside it on the brand tint,
// an irreversible action on the danger tint with a danger outline, and a text
// link. The filled kinds stretch over the width they are given at a fixed
// height; a link takes the size of its text. A disabled button is never drawn
// pressed.
struct AccountButtonStyle {
    enum class Kind { Primary, Secondary, Danger, Link };

    Kind kind = Kind::Primary;
    QivTextStyle text;
    QivColorToken textColour;
    // None: the label's own size (a link).
    std::optional<double> height;
    double radius = 0;
    double pressedOpacity = 1;
    // Links keep their opacity when disabled and only change colour.
    double disabledOpacity = 1;

    bool isFullWidth() const { return height.has_value(); }
    // What the whole button is drawn at.
    double opacity(bool enabled, bool pressed) const;
    // The label's colour.
    QivColorToken foreground(bool enabled) const;

    bool operator==(const AccountButtonStyle&) const = default;

    // The design kit's button style that draws this look.
    QivButtonStyle look() const;

    // Button text in the on-primary colour over the brand gradient, radius 14
    // whatever the height.
    static AccountButtonStyle primary(double height);
    // Brand text on the brand tint, radius 12.
    static AccountButtonStyle secondary(double height);
    // Danger text on the danger tint, a 1-point danger outline inside the
    // edge, radius 12, always 42 high.
    static AccountButtonStyle danger();
    // Text in `token` (the tertiary colour while disabled), no background.
    static AccountButtonStyle link(QivColorToken token, const QivTextStyle& style);
};

}  // namespace qiv
