#include "DesignKit/Views/KeyCap.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

KeyCap::KeyCap(const QString& text, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setText(text);
}

void KeyCap::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize KeyCap::sizeHint() const {
    const qreal textWidth = QFontMetricsF(QivTypography::microMedium.font()).horizontalAdvance(text_);
    return {int(std::ceil(textWidth + 2 * horizontalPadding)), int(capHeight)};
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cap(0, (height() - capHeight) / 2, width(), capHeight);
    QPainterPath background;
    background.addRoundedRect(cap, cornerRadius, cornerRadius);
    painter.fillPath(background, QivColors::Background::muted.color());
    qivTextStyle(painter, QivTypography::microMedium);
    qivForeground(painter, QivColors::Text::tertiary);
    painter.drawText(cap.adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignCenter, text_);
}

}  // namespace qiv
