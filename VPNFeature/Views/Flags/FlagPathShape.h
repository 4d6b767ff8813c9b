#pragma once

#include "DesignKit/Tokens/QivPathCommand.h"

#include <QtGui/QPainterPath>

#include <vector>

namespace qiv {

// A flag layer's commands as a path in a rectangle: the 44-unit grid scaled
// by the rectangle's shorter side / 44 and anchored at its top-left corner
// (not centred when the rectangle is not square). Horizontal and vertical
// commands keep the other coordinate of the last point reached, also across
// a close.
struct FlagPathShape {
    std::vector<QivPathCommand> commands;

    QPainterPath path(const QRectF& rect) const;
};

}  // namespace qiv
