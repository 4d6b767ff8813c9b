#include "SettingsFeature/Views/Kit/SettingsButton.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"

namespace qiv {

using Kind = SettingsButtonStyle::Kind;

SettingsButtonStyle SettingsButtonStyle::gradient(double height, double radius, const QivTextStyle& style) {
    return {Kind::Gradient, height, radius, style, QivColors::Text::onPrimary, false};
}

SettingsButtonStyle SettingsButtonStyle::secondary(double height, double radius, const QivTextStyle& style,
                                                   bool fill) {
    return {Kind::Secondary, height, radius, style, QivColors::Text::primary, fill};
}

SettingsButtonStyle SettingsButtonStyle::tint(double height, double radius) {
    return {Kind::Tint, height, radius, QivTypography::labelMedium, QivColors::Text::brand, false};
}

SettingsButtonStyle SettingsButtonStyle::link(QivColorToken token, const QivTextStyle& style) {
    return {Kind::Link, 0, 0, style, token, false};
}

double SettingsButtonStyle::horizontalPadding() const {
    switch (kind) {
        case Kind::Gradient: return 20;
        case Kind::Secondary: return 16;
        case Kind::Tint: return 14;
        case Kind::Link: return 0;
    }
    return 0;
}

double SettingsButtonStyle::pressedOpacity() const {
    switch (kind) {
        case Kind::Gradient: return 0.85;
        case Kind::Secondary:
        case Kind::Tint: return 0.8;
        case Kind::Link: return 0.6;
    }
    return 1;
}

double SettingsButtonStyle::disabledOpacity() const {
    return kind == Kind::Link ? 1 : 0.5;
}

QivButtonStyle SettingsButtonStyle::look() const {
    QivButtonStyle look{.text = text,
                        .textColour = colour,
                        .height = kind == Kind::Link ? std::nullopt : std::optional<double>(height),
                        .radius = radius,
                        .pressedOpacity = pressedOpacity(),
                        .disabledOpacity = disabledOpacity(),
                        .sidePadding = horizontalPadding(),
                        .stretches = stretches()};
    switch (kind) {
        case Kind::Gradient: look.gradient = QivGradients::primary(); break;
        case Kind::Secondary:
            look.fill = QivColors::Background::page;
            look.outline = QivColors::Border::default_;
            break;
        case Kind::Tint: look.fill = QivColors::Background::brandTint; break;
        case Kind::Link: break;
    }
    return look;
}

SettingsButton::SettingsButton(const QString& text, SettingsButtonStyle style, QWidget* parent)
    : QivButton(text, style.look(), parent), style_(std::move(style)) {}

}  // namespace qiv
