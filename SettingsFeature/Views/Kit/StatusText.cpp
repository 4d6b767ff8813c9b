#include "SettingsFeature/Views/Kit/StatusText.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

namespace qiv {

StatusText::StatusText(QString text, QivColorToken token, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), token_(token) {
    qivTextStyle(*this, QivTypography::labelMedium);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void StatusText::setText(QString text) {
    if (text == text_) return;
    text_ = std::move(text);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void StatusText::setToken(QivColorToken token) {
    if (token == token_) return;
    token_ = token;
    update();
}

QString StatusText::shownText() const {
    return QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, width());
}

QSize StatusText::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
}

QSize StatusText::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))), int(std::ceil(metrics.height()))};
}

void StatusText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    qivForeground(painter, token_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace qiv
