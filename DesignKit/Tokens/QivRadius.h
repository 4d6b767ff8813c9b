#pragma once

#include "DesignKit/Tokens/QivCornerRadii.h"

// Every radius as a constant in design points: QivRadius::Semantic::card,
// QivRadius::r26Top (per corner) and so on.
namespace qiv {
#define QIV_NUMBER(group, member, name, value) \
    namespace group {                           \
    inline constexpr double member = value;     \
    }
#define QIV_CORNERS(group, member, name, topLeading, topTrailing, bottomTrailing, bottomLeading) \
    namespace group {                                                                          \
    inline constexpr QivCornerRadii member{topLeading, topTrailing, bottomTrailing, bottomLeading}; \
    }
#include "DesignKit/Tokens/QivRadius.inc"
#undef QIV_NUMBER
#undef QIV_CORNERS
}  // namespace qiv
