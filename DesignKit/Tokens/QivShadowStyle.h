#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <vector>

namespace qiv {

// One shadow as the design source states it. `blur` is the source's blur;
// painting uses half of it as the radius. `spread` and inner layers are kept
// as values but not drawn.
struct QivShadowLayer {
    double x = 0;
    double y = 0;
    double blur = 0;
    double spread = 0;
    QivColorToken color;
    bool inner = false;

    friend constexpr bool operator==(const QivShadowLayer&, const QivShadowLayer&) = default;
};

struct QivShadowStyle {
    std::vector<QivShadowLayer> layers;  // in the design source's order

    friend bool operator==(const QivShadowStyle&, const QivShadowStyle&) = default;
};

size_t qHash(const QivShadowStyle& style, size_t seed = 0) noexcept;

}  // namespace qiv
