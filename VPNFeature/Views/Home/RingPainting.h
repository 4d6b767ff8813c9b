#pragma once

#include "DesignKit/Tokens/QivGradientToken.h"

#include <QtGui/QBrush>

class QPainter;

namespace qiv {

// A gradient token laid over a rectangle in its coordinates, for pens, where
// a gradient relative to the drawn object is not reliable.
QLinearGradient gradientIn(const QivGradientToken& token, const QRectF& rect);

// A circle stroked inside `bounds` (the path inset by half the line width),
// flat caps, miter joins.
void strokeRing(QPainter& painter, const QRectF& bounds, const QBrush& brush, double lineWidth);

}  // namespace qiv
