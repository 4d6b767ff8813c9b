#include "AccountFeature/Views/Kit/AccountButtonStyle.h"

#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivTypography.h"

namespace qiv {

namespace {

constexpr double filledDisabledOpacity = 0.45;

}  // namespace

double AccountButtonStyle::opacity(bool enabled, bool pressed) const {
    return look().opacity(enabled, pressed);
}

QivColorToken AccountButtonStyle::foreground(bool enabled) const {
    return look().foreground(enabled);
}

QivButtonStyle AccountButtonStyle::look() const {
    QivButtonStyle look{text, textColour, height, std::nullopt, std::nullopt, radius, pressedOpacity, disabledOpacity,
                        std::nullopt, std::nullopt, std::nullopt, false};
    switch (kind) {
        case Kind::Primary: look.gradient = QivGradients::primary(); break;
        case Kind::Secondary: look.fill = QivColors::Background::brandTint; break;
        case Kind::Danger:
            look.fill = QivColors::Background::dangerTint;
            look.outline = QivColors::Text::danger;
            break;
        case Kind::Link: look.disabledTextColour = QivColors::Text::tertiary; break;
    }
    return look;
}

AccountButtonStyle AccountButtonStyle::primary(double height) {
    return {.kind = Kind::Primary,
            .text = QivTypography::button,
            .textColour = QivColors::Text::onPrimary,
            .height = height,
            .radius = AccountMetrics::buttonRadius,
            .pressedOpacity = 0.85,
            .disabledOpacity = filledDisabledOpacity};
}

AccountButtonStyle AccountButtonStyle::secondary(double height) {
    return {.kind = Kind::Secondary,
            .text = QivTypography::bodyMedium,
            .textColour = QivColors::Text::brand,
            .height = height,
            .radius = QivRadius::r12,
            .pressedOpacity = 0.8,
            .disabledOpacity = filledDisabledOpacity};
}

AccountButtonStyle AccountButtonStyle::danger() {
    return {.kind = Kind::Danger,
            .text = QivTypography::bodyMedium,
            .textColour = QivColors::Text::danger,
            .height = AccountMetrics::confirmButtonHeight,
            .radius = QivRadius::r12,
            .pressedOpacity = 0.8,
            .disabledOpacity = filledDisabledOpacity};
}

AccountButtonStyle AccountButtonStyle::link(QivColorToken token, const QivTextStyle& style) {
    return {.kind = Kind::Link, .text = style, .textColour = token, .pressedOpacity = 0.7, .disabledOpacity = 1.0};
}

}  // namespace qiv
