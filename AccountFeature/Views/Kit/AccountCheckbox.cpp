#include "AccountFeature/Views/Kit/AccountCheckbox.h"

#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivRadius.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

AccountCheckbox::AccountCheckbox(QString accessibleName, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(side, side);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
}

void AccountCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(0.7);
    const double radius = QivRadius::r4;
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (isChecked()) {
        painter.fillPath(box, QivColors::Brand::focus.color());
        const QSize tick(side - 4, side - 4);
        painter.drawPixmap(QPoint(2, 2), QivSymbol::pixmap(u"checkmark", QivColors::Icon::onPrimary, tick,
                                                           devicePixelRatioF()));
    } else {
        painter.fillPath(box, QivColors::Background::card.color());
        painter.setPen(QPen(QivColors::Border::strong.color(), 1));
        painter.drawPath(box);
    }
    // The keyboard focus, when it is here.
    if (hasFocus()) {
        painter.setPen(QPen(QivColors::Border::focus.color(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(box);
    }
}

}  // namespace qiv
