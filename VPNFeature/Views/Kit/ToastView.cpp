#include "VPNFeature/Views/Kit/ToastView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

ToastView::ToastView(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ToastView::setText(QString text) {
    if (text == text_) return;
    text_ = std::move(text);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize ToastView::sizeHint() const {
    const QFontMetricsF metrics(QivTypography::body.font());
    return {int(std::ceil(metrics.horizontalAdvance(text_) + 2 * horizontalPadding)),
            int(std::ceil(QivTypography::body.lineHeight + 2 * verticalPadding))};
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    QColor fill = QivColors::Text::primary.color();
    fill.setAlphaF(float(fill.alphaF() * backgroundOpacity));
    painter.fillPath(capsule, fill);
    qivTextStyle(painter, QivTypography::body);
    qivForeground(painter, QivColors::Text::onPrimary);
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

}  // namespace qiv
