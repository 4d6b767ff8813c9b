#include "AccountFeature/Views/Kit/AccountAvatar.h"

#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"

#include <QtGui/QPainter>

#include <cmath>

namespace qiv {

AccountAvatar::AccountAvatar(double size, bool onGradient, QWidget* parent)
    : QWidget(parent), size_(size), onGradient_(onGradient) {
    setFixedSize(int(std::ceil(size_)), int(std::ceil(size_)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, size_, size_);
    painter.setPen(Qt::NoPen);
    painter.setBrush((onGradient_ ? QivColors::Overlay::white24 : QivColors::Background::brandTintStrong).color());
    painter.drawEllipse(circle);
    if (onGradient_) {
        // Inside the edge.
        painter.setPen(QPen(QivColors::Icon::onPrimary.color(), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
    }
    const int glyph = int(std::round(glyphSize()));
    const QivColorToken tint = onGradient_ ? QivColors::Icon::onPrimary : QivColors::Icon::brand;
    const QPointF at = circle.center() - QPointF(glyph, glyph) / 2;
    painter.drawPixmap(at, QivSymbol::pixmap(u"person.fill", tint, QSize(glyph, glyph), devicePixelRatioF()));
}

}  // namespace qiv
