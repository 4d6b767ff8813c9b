#include "BrowserFeature/Views/Menu/BrowserMenuPainting.h"

#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv::BrowserMenuPainting {

namespace {

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

QMargins shadowMargins() {
    const QMarginsF margins = QivShadowPainter::margins(QivShadows::float_());
    return {int(std::ceil(margins.left())), int(std::ceil(margins.top())), int(std::ceil(margins.right())),
            int(std::ceil(margins.bottom()))};
}

void paintFrame(QPainter& painter, const QRectF& panel, const BrowserPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = rounded(panel, BrowserMetrics::menuRadius);
    QivShadowPainter::paint(painter, shape, QivShadows::float_());
    painter.fillPath(shape, palette.panelBackground.color());
    painter.setPen(QPen(palette.divider.color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(panel.adjusted(0.5, 0.5, -0.5, -0.5), BrowserMetrics::menuRadius - 0.5));
    painter.restore();
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, QivColorToken colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(rounded(rect, radius), colour.color());
    painter.restore();
}

double textWidth(const QivTextStyle& style, const QString& text) {
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QivTextStyle& style,
              QivColorToken colour, Qt::Alignment alignment) {
    if (rect.width() <= 0 || text.isEmpty()) return;
    qivTextStyle(painter, style);
    qivForeground(painter, colour);
    const QString shown = QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment | Qt::AlignVCenter), shown);
}

}  // namespace qiv::BrowserMenuPainting
