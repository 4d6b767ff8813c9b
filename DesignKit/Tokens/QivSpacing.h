#pragma once

#include <array>

// Every spacing constant in design points: QivSpacing::pageHorizontal and so on.
namespace qiv {
#define QIV_NUMBER(group, member, name, value) \
    namespace group {                           \
    inline constexpr double member = value;     \
    }
#include "DesignKit/Tokens/QivSpacing.inc"
#undef QIV_NUMBER

namespace QivSpacing {
// The spacing scale; not in the name index.
inline constexpr std::array<double, 11> scale{2, 4, 6, 8, 10, 12, 14, 16, 20, 24, 40};
}  // namespace QivSpacing
}  // namespace qiv
