#include "VPNFeature/Views/Kit/VPNButtonStyle.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"

namespace qiv {

VPNPrimaryButtonStyle::operator QivButtonStyle() const {
    return {QivTypography::button,
            QivColors::Text::onPrimary,
            height,
            std::nullopt,
            QivGradients::primary(),
            14,
            0.85,
            1,
            std::nullopt,
            std::nullopt};
}

VPNSecondaryButtonStyle::operator QivButtonStyle() const {
    return {QivTypography::bodyMedium,
            QivColors::Text::brand,
            height,
            QivColors::Background::brandTint,
            std::nullopt,
            12,
            0.8,
            1,
            std::nullopt,
            std::nullopt};
}

VPNDangerButtonStyle::operator QivButtonStyle() const {
    return {QivTypography::button,
            QivColors::Text::onPrimary,
            44,
            QivColors::Status::danger,
            std::nullopt,
            14,
            0.85,
            1,
            std::nullopt,
            std::nullopt};
}

VPNLinkButtonStyle::operator QivButtonStyle() const {
    return {QivTypography::body, token,       std::nullopt, std::nullopt, std::nullopt, 0, 0.7, 1,
            std::nullopt,        std::nullopt};
}

}  // namespace qiv
