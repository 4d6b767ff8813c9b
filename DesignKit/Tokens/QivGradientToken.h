#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtGui/QLinearGradient>

#include <vector>

namespace qiv {

struct QivGradientStop {
    QivColorToken color;
    double location = 0;  // along the axis, 0 to 1
    friend constexpr bool operator==(const QivGradientStop&, const QivGradientStop&) = default;
};

// A point in unit coordinates of the filled shape: (0, 0) top-left, (1, 1)
// bottom-right; values outside 0...1 lie outside the shape.
struct QivGradientHandle {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const QivGradientHandle&, const QivGradientHandle&) = default;
};

// A linear gradient as the design source states it. `width` is the source's
// third handle: part of the value, used by no rendering.
struct QivGradientToken {
    std::vector<QivGradientStop> stops;  // in increasing order of location
    QivGradientHandle start;
    QivGradientHandle end;
    QivGradientHandle width;

    // From `start` to `end` in object-bounding coordinates, so one gradient
    // fills any shape it is set on.
    QLinearGradient linearGradient() const;

    // The colour at a unit point: projected onto the axis and clamped; each
    // channel rounded half away from zero; transparent black without stops.
    QivColorToken colorAt(double x, double y) const;

    friend bool operator==(const QivGradientToken&, const QivGradientToken&) = default;
};

size_t qHash(const QivGradientToken& token, size_t seed = 0) noexcept;

}  // namespace qiv
