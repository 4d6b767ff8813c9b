#include "AccountFeature/Views/Kit/AccountButtonStyle.h"

#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivTypography.h"

namespace qiv {

namespace {

constexpr double filledDisabledOpacity = 0.45;

}  // namespace

double AccountButtonStyle::opacity(bool enabled, bool pressed) const {
    if (!enabled) return disabledOpacity;
    return pressed ? pressedOpacity : 1.0;
}

QivColorToken AccountButtonStyle::foreground(bool enabled) const {
    if (kind == Kind::Link && !enabled) return QivColors::Text::tertiary;
    return textColour;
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
