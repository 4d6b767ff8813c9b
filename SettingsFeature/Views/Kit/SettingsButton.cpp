#include "SettingsFeature/Views/Kit/SettingsButton.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

namespace qiv {

namespace {

using Kind = SettingsButtonStyle::Kind;

constexpr double settingsButtonDisabledOpacity = 0.5;

// A filled kind at `height` with `radius`, its text `padding` from the sides.
SettingsButtonStyle settingsFilledButtonStyle(Kind kind, QivButtonStyle look, double radius, double padding) {
    look.radius = radius;
    look.disabledOpacity = settingsButtonDisabledOpacity;
    look.sidePadding = padding;
    return {look, kind};
}

}  // namespace

SettingsButtonStyle SettingsButtonStyle::gradient(double height, double radius, const QivTextStyle& style) {
    QivButtonStyle look = QivButtonStyle::primary(height);
    look.text = style;
    look.stretches = true;
    return settingsFilledButtonStyle(Kind::Gradient, look, radius, 20);
}

SettingsButtonStyle SettingsButtonStyle::secondary(double height, double radius, const QivTextStyle& style,
                                                   bool fill) {
    QivButtonStyle look = QivButtonStyle::secondary(height);
    look.text = style;
    look.textColour = QivColors::Text::primary;
    look.fill = QivColors::Background::page;
    look.outline = QivColors::Border::default_;
    look.stretches = fill;
    return settingsFilledButtonStyle(Kind::Secondary, look, radius, 16);
}

SettingsButtonStyle SettingsButtonStyle::tint(double height, double radius) {
    QivButtonStyle look = QivButtonStyle::secondary(height);
    look.text = QivTypography::labelMedium;
    return settingsFilledButtonStyle(Kind::Tint, look, radius, 14);
}

SettingsButtonStyle SettingsButtonStyle::link(QivColorToken token, const QivTextStyle& style) {
    QivButtonStyle look = QivButtonStyle::link(token, style);
    look.pressedOpacity = 0.6;
    look.sidePadding = 0;
    return {look, Kind::Link};
}

SettingsButton::SettingsButton(const QString& text, SettingsButtonStyle style, QWidget* parent)
    : QivButton(text, style, parent), style_(std::move(style)) {}

}  // namespace qiv
