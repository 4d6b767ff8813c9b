#include "VPNFeature/Views/Home/RingPainting.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>

namespace qiv {

QLinearGradient gradientIn(const QivGradientToken& token, const QRectF& rect) {
    const auto at = [&](const QivGradientHandle& h) {
        return QPointF(rect.left() + h.x * rect.width(), rect.top() + h.y * rect.height());
    };
    QLinearGradient gradient(at(token.start), at(token.end));
    for (const QivGradientStop& stop : token.stops) gradient.setColorAt(stop.location, stop.color.color());
    return gradient;
}

void strokeRing(QPainter& painter, const QRectF& bounds, const QBrush& brush, double lineWidth) {
    QPen pen(brush, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double inset = lineWidth / 2;
    painter.drawEllipse(bounds.adjusted(inset, inset, -inset, -inset));
}

}  // namespace qiv
