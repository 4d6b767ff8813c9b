#include "VPNFeature/Views/Nodes/ProvinceStat.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

namespace {

double provinceStatContentTop(QSizeF size) {
    const double content = QivTypography::number.lineHeight + ProvinceStat::spacing + QivTypography::micro.lineHeight;
    return (size.height() - content) / 2;
}

}  // namespace

ProvinceStat::ProvinceStat(QString value, QString label, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), label_(std::move(label)) {
    setFixedHeight(int(tileHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyTexts();
}

void ProvinceStat::setValue(QString value) {
    if (value == value_) return;
    value_ = std::move(value);
    applyTexts();
}

void ProvinceStat::setLabel(QString label) {
    if (label == label_) return;
    label_ = std::move(label);
    applyTexts();
}

void ProvinceStat::applyTexts() {
    setAccessibleName(value_ + QStringLiteral("，") + label_);
    updateGeometry();
    update();
}

QivTextStyle ProvinceStat::valueStyle(const QString& value, double width) {
    QivTextStyle style = QivTypography::number;
    const double natural = QFontMetricsF(style.font()).horizontalAdvance(value);
    if (!(natural > width) || natural <= 0) return style;
    // Fonts come in whole pixels and widths do not scale exactly: the largest
    // whole size that fits, never below the smallest whole size at or above 70 %.
    const double smallest = std::ceil(style.size * smallestScale);
    double size = std::max(smallest, std::floor(style.size * width / natural));
    for (; size > smallest; --size) {
        QivTextStyle tried = style;
        tried.size = size;
        if (QFontMetricsF(tried.font()).horizontalAdvance(value) <= width) break;
    }
    style.size = size;
    return style;
}

QString ProvinceStat::shownValue(const QString& value, double width) {
    return QFontMetricsF(valueStyle(value, width).font()).elidedText(value, Qt::ElideRight, width);
}

QRectF ProvinceStat::valueRect(QSizeF size) {
    return {0, provinceStatContentTop(size), size.width(), QivTypography::number.lineHeight};
}

QRectF ProvinceStat::labelRect(QSizeF size) {
    return {0, valueRect(size).bottom() + spacing, size.width(), QivTypography::micro.lineHeight};
}

QSize ProvinceStat::sizeHint() const {
    const double value = QFontMetricsF(QivTypography::number.font()).horizontalAdvance(value_);
    const double label = QFontMetricsF(QivTypography::micro.font()).horizontalAdvance(label_);
    return {int(std::ceil(std::max(value, label))), int(tileHeight)};
}

QSize ProvinceStat::minimumSizeHint() const {
    return {0, int(tileHeight)};
}

void ProvinceStat::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size(this->size());
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(tile, QivColors::Background::page.color());

    qivTextStyle(painter, valueStyle(value_, size.width()));
    qivForeground(painter, QivColors::Text::primary);
    painter.drawText(valueRect(size), Qt::AlignCenter, shownValue(value_, size.width()));

    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, QivColors::Text::tertiary);
    const QString label = painter.fontMetrics().elidedText(label_, Qt::ElideRight, int(std::floor(size.width())));
    painter.drawText(labelRect(size), Qt::AlignCenter, label);
}

}  // namespace qiv
