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
// carries `shadow` (the card shadow unless said otherwise).
//
// A widget cannot draw beyond its own rectangle, so a card's shadow falls on
// a widget under it, its ground: the nearest ancestor made a shadow host
// (hostShadows), else the card's parent. The ground draws the shadows cast on
// it before its own drawing: after its own fill when it is a card itself, so
// a card's shadow may lie on another card. The card's owner leaves the room
// (shadowMargins()) around it, or makes an ancestor with room the host.
//
// When a screen uses what: every card that is a widget of its own is given
// its surface once, by whoever makes or lays it out: attach when the surface
// may draw its fill too, attachShadow when the card draws its own, the
// shadow following its geometry and visibility from then on. paint() and
// paintFill() are for a card drawn by a view that is no widget of its own (a
// dialog inside an overlay, a picture) and for a card filling itself in its
// own drawing. Main thread.
struct QivCardSurface {
    double radius = 0;
    QivColorToken fill = QivColors::Background::card;
    QivShadowStyle shadow = QivShadows::card();

    // Shadow, then fill.
    void paint(QPainter& painter, const QRectF& rect) const;
    void paintFill(QPainter& painter, const QRectF& rect) const;

    // How far the card shadow reaches beyond a card.
    static QMarginsF shadowMargins();

    // Gives `view` the card surface: the card colour behind its own drawing
    // and the card shadow around it. The view may change parent later.
    static void attach(QWidget& view, double radius);
    // Only the shadow, in `shadow`, for a view that draws its own surface.
    // Attached again, the view's shadow is replaced.
    static void attachShadow(QWidget& view, double radius, const QivShadowStyle& shadow);
    // The view casts no shadow any more (its fill, if attached, stays).
    static void detachShadow(QWidget& view);
    // The view's shadow drawn at `opacity` (a button fading while pressed).
    static void setShadowOpacity(QWidget& view, double opacity);
    // Makes `host` the ground of the cards inside it, so widgets that only
    // lay cards out in between need no room.
    static void hostShadows(QWidget& host);
};

}  // namespace qiv
