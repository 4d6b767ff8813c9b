#pragma once

#include "DesignKit/Tokens/QivShadowStyle.h"

#include <QtCore/QMarginsF>
#include <QtCore/QRectF>

class QPainter;
class QWidget;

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

// Gives `view` the shadow of a rounded rectangle of `radius` over its whole
// rectangle. The shadow is cast on the nearest ancestor made a shadow host,
// which paints it under all of its children, so widgets that only lay cards
// out in between need no room of their own; the host keeps the room.
void accountCardShadow(QWidget& view, double radius, const QivShadowStyle& shadow);

// Makes `host` paint the shadows of the cards inside it, before its own
// drawing. Main thread.
void castAccountCardShadows(QWidget& host);

}  // namespace qiv
