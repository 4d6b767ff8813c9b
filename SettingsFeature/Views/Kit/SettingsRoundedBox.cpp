#include "SettingsFeature/Views/Kit/SettingsRoundedBox.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <utility>

namespace qiv {

SettingsRoundedBox::SettingsRoundedBox(double radius, QivColorToken fill, std::optional<QivColorToken> edge,
                                       QWidget* parent)
    : QWidget(parent), radius_(radius), fill_(fill), edge_(edge) {}

void SettingsRoundedBox::setGradient(QLinearGradient gradient) {
    gradient_ = std::move(gradient);
    update();
}

void SettingsRoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    if (gradient_) {
        painter.fillPath(shape, QBrush(*gradient_));
    } else {
        painter.fillPath(shape, fill_.color());
    }
    if (edge_) {
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_ - 0.5, radius_ - 0.5);
        painter.setPen(QPen(edge_->color(), 1));
        painter.drawPath(inner);
    }
}

}  // namespace qiv
