#include "VPNFeature/Views/Speedtest/SpeedButton.h"

#include "VPNFeature/Views/Speedtest/SpeedtestMetrics.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

SpeedButton::SpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("speedtest.action"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void SpeedButton::setButtonStyle(SpeedButtonStyle style) {
    if (style == style_) return;
    style_ = style;
    update();
}

void SpeedButton::setTitle(const QString& title) {
    if (title == text()) return;
    setText(title);
    setAccessibleName(title);
}

QSize SpeedButton::sizeHint() const {
    return SpeedtestMetrics::buttonSize.toSize();
}

bool SpeedButton::hitButton(const QPoint& position) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), SpeedButtonStyle::radius, SpeedButtonStyle::radius);
    return shape.contains(QPointF(position) + QPointF(0.5, 0.5));
}

void SpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style_.paint(painter, QRectF(rect()), text(), isDown());
}

}  // namespace qiv
