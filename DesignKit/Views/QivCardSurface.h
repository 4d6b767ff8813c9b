#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadowStyle.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtCore/QMarginsF>
#include <QtCore/QRectF>

class QPainter;
class QWidget;

namespace qiv {

// A card's surface: a rounded rectangle of `radius` filled with `fill` that
// carries `shadow` (the card shadow unless said otherwise). A widget cannot draw beyond its own rectangle, so
// the shadow falls on a widget under the card: either whoever lays cards out
// paints it (paintShadow at each card's geometry, leaving shadowMargins()
// around) and each card its fill, or a card is given its surface (attach),
// and its shadow is cast on the nearest ancestor made a shadow host
// (hostShadows), else on its parent, which must leave the room. Main thread.
struct QivCardSurface {
    double radius = 0;
    QivColorToken fill = QivColors::Background::card;
    QivShadowStyle shadow = QivShadows::card();

    // Shadow, then fill.
    void paint(QPainter& painter, const QRectF& rect) const;
    void paintFill(QPainter& painter, const QRectF& rect) const;
    void paintShadow(QPainter& painter, const QRectF& rect) const;

    // How far the card shadow reaches beyond a card.
    static QMarginsF shadowMargins();

    // Gives `view` the card surface: the card colour behind its own drawing
    // and the card shadow around it. The view may change parent later.
    static void attach(QWidget& view, double radius);
    // Only the shadow, in `shadow`, for a view that draws its own surface.
    static void attachShadow(QWidget& view, double radius, const QivShadowStyle& shadow);
    // Makes `host` paint the shadows of the cards inside it, before its own
    // drawing, so widgets that only lay cards out in between need no room.
    static void hostShadows(QWidget& host);
};

}  // namespace qiv
