#pragma once

#include "DesignKit/Tokens/QivCornerRadii.h"

#include <QtGui/QPainterPath>

namespace qiv {

// A rectangle with a radius of its own at each corner, each at most half the
// shorter side. Circular corners; y grows downwards.
struct QivUnevenRoundedRectangle {
    QivCornerRadii radii;

    QPainterPath path(const QRectF& rect) const;
};

}  // namespace qiv
