#include "VPNFeature/Views/Kit/VPNButtonStyle.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"

namespace qiv {

VPNPrimaryButtonStyle::operator QivButtonStyle() const {
    return {.text = QivTypography::button,
            .textColour = QivColors::Text::onPrimary,
            .height = height,
            .gradient = QivGradients::primary(),
            .radius = 14,
            .pressedOpacity = 0.85};
}

VPNSecondaryButtonStyle::operator QivButtonStyle() const {
    return {.text = QivTypography::bodyMedium,
            .textColour = QivColors::Text::brand,
            .height = height,
            .fill = QivColors::Background::brandTint,
            .radius = 12,
            .pressedOpacity = 0.8};
}

VPNDangerButtonStyle::operator QivButtonStyle() const {
    return {.text = QivTypography::button,
            .textColour = QivColors::Text::onPrimary,
            .height = 44,
            .fill = QivColors::Status::danger,
            .radius = 14,
            .pressedOpacity = 0.85};
}

VPNLinkButtonStyle::operator QivButtonStyle() const {
    return {.text = QivTypography::body, .textColour = token, .pressedOpacity = 0.7};
}

}  // namespace qiv
