#pragma once

#include "DesignKit/Tokens/QivTextStyle.h"

// Every text style as a constant: QivTypography::body and so on.
namespace qiv::QivTypography {
#define QIV_TEXT_STYLE(member, name, size, weight, lineHeight, letterSpacing) \
    inline constexpr QivTextStyle member{size, QivFontWeight::weight, lineHeight, letterSpacing};
#include "DesignKit/Tokens/QivTypography.inc"
#undef QIV_TEXT_STYLE
}  // namespace qiv::QivTypography
