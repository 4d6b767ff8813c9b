#pragma once

#include "DesignKit/Tokens/QivShadowStyle.h"

#include <QtCore/QMarginsF>
#include <QtGui/QImage>
#include <QtGui/QPainterPath>

class QPainter;

namespace qiv {

// Paints a shadow style around a shape, the way a view that carries it looks:
// the outer layers in order, each a blur of radius blur / 2 at its offset and
// in its colour, the first innermost and each later one cast by the shape
// together with the shadows before it. Inner layers and spread are not drawn.
// The shape's own area is left clear for the content drawn over it.
//
// What paint() costs does not grow with the shape: where the shape runs
// straight along an axis (a card's edges between its corners), its shadow is
// the same at every step in between, so only a short stretch of it is
// rendered and drawn stretched. A card is rendered as its corners with a
// little edge between them and drawn in nine pieces. Rendered images are
// cached per reduced shape, style and device pixel ratio, in a cache bounded
// in bytes (GUI thread only), so a card at any width costs a few blits.
class QivShadowPainter {
public:
    // How far the shadows reach beyond the shape on each side: what a widget
    // that paints its own shadow reserves around its content.
    static QMarginsF margins(const QivShadowStyle& style);

    // The shadows of `shape` as one image in device pixels, placed at
    // `origin` (in the shape's coordinates) when drawn at the ratio given.
    // The image is as large as the shape: paint() is what views use.
    struct Rendered {
        QImage image;
        QPointF origin;
    };
    static Rendered render(const QPainterPath& shape, const QivShadowStyle& style, qreal devicePixelRatio);

    static void paint(QPainter& painter, const QPainterPath& shape, const QivShadowStyle& style);

    // What the cache of rendered images holds, within cacheBoundBytes.
    struct CacheUse {
        qsizetype images = 0;
        qint64 bytes = 0;

        friend bool operator==(const CacheUse&, const CacheUse&) = default;
    };
    static constexpr qint64 cacheBoundBytes = qint64(32) << 20;
    static CacheUse cacheUse();
    static void clearCache();
};

}  // namespace qiv
