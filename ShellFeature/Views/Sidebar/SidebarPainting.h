#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtCore/QRectF>
#include <QtCore/QString>

class QPainter;

namespace qiv::SidebarPainting {

// The rounded tint behind a selected row or button.
void selection(QPainter& painter, const QRectF& rect);
// A symbol centred in a square, at the pixel size given.
void symbol(QPainter& painter, const QString& name, QivColorToken colour, const QRectF& square, int pixelSize,
            qreal devicePixelRatio);

}  // namespace qiv::SidebarPainting
