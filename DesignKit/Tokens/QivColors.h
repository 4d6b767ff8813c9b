#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

// Every colour token as a constant: QivColors::Text::primary and so on. The
// gradient members of QivColors::Components are in QivGradients.h.
namespace qiv {
#define QIV_COLOR(group, member, name, rgba) \
    namespace group {                         \
    inline constexpr QivColorToken member{rgba}; \
    }
#include "DesignKit/Tokens/QivColors.inc"
#undef QIV_COLOR
}  // namespace qiv
