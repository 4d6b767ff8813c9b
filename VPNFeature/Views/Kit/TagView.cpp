#include "VPNFeature/Views/Kit/TagView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

TagView::TagView(QString text, QivColorToken foreground, QivColorToken background, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), foreground_(foreground), background_(background) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void TagView::set(QString text, QivColorToken foreground, QivColorToken background) {
    text_ = std::move(text);
    foreground_ = foreground;
    background_ = background;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize TagView::sizeHint() const {
    const double textWidth = QFontMetricsF(QivTypography::microMedium.font()).horizontalAdvance(text_);
    return {int(std::ceil(textWidth + 2 * horizontalPadding)), int(tagHeight)};
}

void TagView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(width(), tagHeight));
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, background_.color());
    qivTextStyle(painter, QivTypography::microMedium);
    qivForeground(painter, foreground_);
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

}  // namespace qiv
