#include "VPNFeature/Views/Kit/CardBackground.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

namespace {

QPainterPath shape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

void CardBackground::paint(QPainter& painter, const QRectF& rect) const {
    paintShadow(painter, rect);
    paintFill(painter, rect);
}

void CardBackground::paintFill(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(rect, radius), fill.color());
    painter.restore();
}

void CardBackground::paintShadow(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QivShadowPainter::paint(painter, shape(rect, radius), QivShadows::card());
    painter.restore();
}

QMarginsF CardBackground::shadowMargins() { return QivShadowPainter::margins(QivShadows::card()); }

}  // namespace qiv
