#pragma once

#include <QtCore/QHashFunctions>

namespace qiv {

// Per-corner radii, drawn with QivUnevenRoundedRectangle.
struct QivCornerRadii {
    double topLeading = 0;
    double topTrailing = 0;
    double bottomTrailing = 0;
    double bottomLeading = 0;

    friend constexpr bool operator==(const QivCornerRadii&, const QivCornerRadii&) = default;
};

inline size_t qHash(const QivCornerRadii& radii, size_t seed = 0) noexcept {
    return qHashMulti(seed, radii.topLeading, radii.topTrailing, radii.bottomTrailing, radii.bottomLeading);
}

}  // namespace qiv
