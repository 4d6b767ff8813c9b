#pragma once

#include "DesignKit/Tokens/QivPathCommand.h"

#include <QtGui/QPainterPath>

#include <vector>

namespace qiv {

// Commands drawn on a 512-unit square canvas, scaled by the rectangle's
// shorter side / 512 on both axes and anchored at its top-left corner (not
// centred when the rectangle is not square). The current point starts at
// (0, 0), so a first horizontal or vertical command draws from the corner.
struct QivPathCommandShape {
    static constexpr double canvas = 512;

    std::vector<QivPathCommand> commands;

    QPainterPath path(const QRectF& rect) const;
};

}  // namespace qiv
