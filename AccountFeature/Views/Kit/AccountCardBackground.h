#pragma once

#include <QtCore/QMarginsF>
#include <QtCore/QRectF>

class QPainter;

namespace qiv {

// An account card's background: a rounded rectangle of `radius` on the card
// colour carrying the card shadow; the content keeps its own size and
// padding. A widget cannot draw beyond its own rectangle, so the widget that
// lays cards out paints their shadows under them (paintShadow at each card's
// geometry, leaving shadowMargins() around) and each card its fill.
struct AccountCardBackground {
    double radius = 0;

    // Shadow, then fill.
    void paint(QPainter& painter, const QRectF& rect) const;
    void paintFill(QPainter& painter, const QRectF& rect) const;
    void paintShadow(QPainter& painter, const QRectF& rect) const;

    static QMarginsF shadowMargins();
};

}  // namespace qiv
