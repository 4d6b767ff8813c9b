#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>

class QFont;
class QPainter;

namespace qiv {

// Text whose digits each take the widest digit's width, so that a changing
// figure does not shift (Qt 6.4 cannot ask the font for tabular figures).
struct MonospacedDigits {
    static double width(const QFont& font, const QString& text);
    // Draws `text` in the painter's font within `rect`, placed by the
    // horizontal part of `alignment` and centred vertically.
    static void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text);
};

}  // namespace qiv
