#include "AccountFeature/Views/Kit/AccountToastView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

AccountToastView::AccountToastView(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AccountToastView::setText(QString text) {
    if (text_ == text) return;
    text_ = std::move(text);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize AccountToastView::sizeHint() const {
    const QFontMetricsF metrics(QivTypography::body.font());
    const double width = metrics.horizontalAdvance(text_) + 2 * horizontalPadding;
    const double height = QivTypography::body.lineHeight + 2 * verticalPadding;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void AccountToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    QColor fill = QivColors::Text::primary.color();
    fill.setAlphaF(fill.alphaF() * backgroundOpacity);
    painter.fillPath(capsule, fill);
    qivTextStyle(painter, QivTypography::body);
    qivForeground(painter, QivColors::Text::onPrimary);
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

}  // namespace qiv
