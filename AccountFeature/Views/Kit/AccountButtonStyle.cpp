#include "AccountFeature/Views/Kit/AccountButtonStyle.h"

#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "DesignKit/Tokens/QivColors.h"

namespace qiv {

namespace {

constexpr double filledDisabledOpacity = 0.45;

AccountButtonStyle accountButtonStyle(AccountButtonStyle::Kind kind, QivButtonStyle look) {
    return {look, kind};
}

AccountButtonStyle accountFilledButtonStyle(AccountButtonStyle::Kind kind, QivButtonStyle look) {
    look.disabledOpacity = filledDisabledOpacity;
    return accountButtonStyle(kind, look);
}

}  // namespace

AccountButtonStyle AccountButtonStyle::primary(double height) {
    return accountFilledButtonStyle(Kind::Primary, QivButtonStyle::primary(height));
}

AccountButtonStyle AccountButtonStyle::secondary(double height) {
    return accountFilledButtonStyle(Kind::Secondary, QivButtonStyle::secondary(height));
}

AccountButtonStyle AccountButtonStyle::danger() {
    QivButtonStyle look = QivButtonStyle::secondary(AccountMetrics::confirmButtonHeight);
    look.textColour = QivColors::Text::danger;
    look.fill = QivColors::Background::dangerTint;
    look.outline = QivColors::Text::danger;
    return accountFilledButtonStyle(Kind::Danger, look);
}

AccountButtonStyle AccountButtonStyle::link(QivColorToken token, const QivTextStyle& style) {
    QivButtonStyle look = QivButtonStyle::link(token, style);
    look.disabledTextColour = QivColors::Text::tertiary;
    return accountButtonStyle(Kind::Link, look);
}

}  // namespace qiv
