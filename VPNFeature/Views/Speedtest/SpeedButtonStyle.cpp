#include "VPNFeature/Views/Speedtest/SpeedButtonStyle.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

namespace {

QPainterPath speedButtonShape(const QRectF& bounds, double inset = 0) {
    QPainterPath shape;
    const double radius = SpeedButtonStyle::radius - inset;
    shape.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
    return shape;
}

}  // namespace

QivColorToken SpeedButtonStyle::titleColour() const {
    return stop ? QivColors::Text::brand : QivColors::Text::onPrimary;
}

void SpeedButtonStyle::paint(QPainter& painter, const QRectF& bounds, const QString& title, bool pressed) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * (pressed ? pressedOpacity : 1));
    if (stop) {
        painter.fillPath(speedButtonShape(bounds), QivColors::Background::brandTint.color());
        painter.setPen(QPen(QivColors::Background::brandTintStrong.color(), borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(speedButtonShape(bounds, borderWidth / 2));
    } else {
        painter.fillPath(speedButtonShape(bounds), QBrush(QivGradients::primary().linearGradient()));
    }
    qivTextStyle(painter, QivTypography::button);
    qivForeground(painter, titleColour());
    painter.drawText(bounds, Qt::AlignCenter, title);
    painter.restore();
}

void SpeedButtonStyle::paintShadow(QPainter& painter, const QRectF& bounds, bool pressed) const {
    if (stop) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * (pressed ? pressedOpacity : 1));
    QivShadowPainter::paint(painter, speedButtonShape(bounds), QivShadows::card());
    painter.restore();
}

}  // namespace qiv
