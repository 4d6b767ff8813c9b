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
// Rendered images are cached per shape, style and device pixel ratio (GUI
// thread only), so repainting a view of one size costs a blit.
class QivShadowPainter {
public:
    // How far the shadows reach beyond the shape on each side: what a widget
    // that paints its own shadow reserves around its content.
    static QMarginsF margins(const QivShadowStyle& style);

    // The shadows of `shape` as an image in device pixels, placed at
    // `origin` (in the shape's coordinates) when drawn at the ratio given.
    struct Rendered {
        QImage image;
        QPointF origin;
    };
    static Rendered render(const QPainterPath& shape, const QivShadowStyle& style, qreal devicePixelRatio);

    static void paint(QPainter& painter, const QPainterPath& shape, const QivShadowStyle& style);
};

}  // namespace qiv
