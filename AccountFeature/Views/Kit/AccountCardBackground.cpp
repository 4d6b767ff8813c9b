#include "AccountFeature/Views/Kit/AccountCardBackground.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

namespace {

QPainterPath accountCardShape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

void AccountCardBackground::paint(QPainter& painter, const QRectF& rect) const {
    paintShadow(painter, rect);
    paintFill(painter, rect);
}

void AccountCardBackground::paintFill(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(accountCardShape(rect, radius), QivColors::Background::card.color());
    painter.restore();
}

void AccountCardBackground::paintShadow(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QivShadowPainter::paint(painter, accountCardShape(rect, radius), QivShadows::card());
    painter.restore();
}

QMarginsF AccountCardBackground::shadowMargins() {
    return QivShadowPainter::margins(QivShadows::card());
}

}  // namespace qiv
