#include "DesignKit/Views/QivButton.h"

#include "DesignKit/Painting/QivStyling.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

namespace {

constexpr double minimumFullWidth = 60;

}  // namespace

QivButton::QivButton(QString text, QivButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setButtonStyle(style_);
}

void QivButton::setButtonStyle(QivButtonStyle style) {
    style_ = std::move(style);
    if (style_.isFullWidth()) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(*style_.height)));
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometry();
    update();
}

void QivButton::setDimmedOpacity(double opacity) {
    if (opacity == dimmed_) return;
    dimmed_ = opacity;
    update();
}

double QivButton::drawnOpacity() const { return (isDown() ? style_.pressedOpacity : 1.0) * dimmed_; }

QSize QivButton::sizeHint() const {
    const QFontMetricsF metrics(style_.text.font());
    const double textWidth = metrics.horizontalAdvance(text());
    if (style_.isFullWidth()) return {int(std::ceil(std::max(minimumFullWidth, textWidth + 24))), int(std::ceil(*style_.height))};
    return {int(std::ceil(textWidth)), int(std::ceil(style_.text.lineHeight))};
}

QSize QivButton::minimumSizeHint() const {
    if (style_.isFullWidth()) return {int(minimumFullWidth), int(std::ceil(*style_.height))};
    return sizeHint();
}

void QivButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QRectF bounds(rect());
    if (style_.gradient || style_.fill) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, style_.radius, style_.radius);
        if (style_.gradient)
            painter.fillPath(shape, QBrush(style_.gradient->linearGradient()));
        else
            painter.fillPath(shape, style_.fill->color());
    }
    qivTextStyle(painter, style_.text);
    qivForeground(painter, style_.textColour);
    painter.drawText(bounds, Qt::AlignCenter, text());
}

}  // namespace qiv
