#include "DesignKit/Views/QivBrandLogo.h"

#include "DesignKit/Painting/QivPathCommandShape.h"
#include "DesignKit/Views/QivBrandMark.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

QivBrandLogo::QivBrandLogo(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize QivBrandLogo::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

qreal QivBrandLogo::cornerRadius(qreal size) { return size * QivBrandMark::cornerRadius / QivBrandMark::canvas; }

void QivBrandLogo::paint(QPainter& painter, QPointF topLeft, qreal size) {
    const QRectF square(topLeft, QSizeF(size, size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(square, cornerRadius(size), cornerRadius(size));
    painter.fillPath(clip, QivBrandMark::plate.color());
    QPainterPath letter = QivPathCommandShape{QivBrandMark::letter()}.path(square);
    letter.setFillRule(Qt::OddEvenFill);
    painter.setClipPath(clip);
    painter.fillPath(letter, QivColors::Text::onPrimary.color());
    painter.restore();
}

void QivBrandLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF((width() - size_) / 2, (height() - size_) / 2), size_);
}

}  // namespace qiv
