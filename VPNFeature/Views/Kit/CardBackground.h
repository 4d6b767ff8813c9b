#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtCore/QMarginsF>
#include <QtCore/QRectF>

class QPainter;

namespace qiv {

// A card's background: a rounded rectangle of `radius` filled with `fill`,
// carrying the card shadow. A widget cannot draw beyond its own rectangle, so
// a card paints its fill and the widget that lays cards out paints their
// shadows under them (paintShadow at each card's geometry).
struct CardBackground {
    double radius = 0;
    QivColorToken fill;

    // Shadow, then fill.
    void paint(QPainter& painter, const QRectF& rect) const;
    void paintFill(QPainter& painter, const QRectF& rect) const;
    void paintShadow(QPainter& painter, const QRectF& rect) const;

    // How far the card shadow reaches beyond a card.
    static QMarginsF shadowMargins();
};

}  // namespace qiv
