#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"
#include "DesignKit/Views/QivButton.h"

namespace qiv {

// The settings area's four button looks: the design kit's look of each kind
// with the settings screens' side padding (20, 16, 14, none) and a fade to 0.5
// while disabled (a link has no disabled look and fades to 0.6 while
// pressed). The secondary kind is outlined: primary text on the page colour
// inside the default border, stretching when `fill` is asked for.
struct SettingsButtonStyle : QivButtonStyle {
    enum class Kind {
        Gradient,   // the primary action: on-primary text on the brand gradient, full width
        Secondary,  // the secondary action: primary text on the page colour, outlined
        Tint,       // a small button in a row: brand text on the brand tint
        Link,       // a bare text link
    };

    Kind kind = Kind::Tint;

    static SettingsButtonStyle gradient(double height, double radius, const QivTextStyle& style);
    static SettingsButtonStyle secondary(double height, double radius, const QivTextStyle& style, bool fill);
    static SettingsButtonStyle tint(double height, double radius);
    static SettingsButtonStyle link(QivColorToken token, const QivTextStyle& style);

    bool operator==(const SettingsButtonStyle&) const = default;
};

// A design-kit button drawn in a settings style; its whole drawn rectangle
// takes clicks. Disabled it is drawn at the style's disabled opacity whatever
// the press, pressed at its pressed opacity, else at full opacity.
class SettingsButton : public QivButton {
    Q_OBJECT

public:
    SettingsButton(const QString& text, SettingsButtonStyle style, QWidget* parent = nullptr);

    const SettingsButtonStyle& buttonStyle() const { return style_; }

private:
    SettingsButtonStyle style_;
};

}  // namespace qiv
