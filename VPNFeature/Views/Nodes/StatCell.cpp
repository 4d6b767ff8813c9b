#include "VPNFeature/Views/Nodes/StatCell.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

StatCell::StatCell(QString value, QString label, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), label_(std::move(label)) {
    setFixedHeight(int(cellHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyTexts();
}

void StatCell::set(QString value, QString label) {
    if (value == value_ && label == label_) return;
    value_ = std::move(value);
    label_ = std::move(label);
    applyTexts();
}

void StatCell::setValue(QString value) {
    set(std::move(value), label_);
}

void StatCell::setLabel(QString label) {
    set(value_, std::move(label));
}

void StatCell::applyTexts() {
    setAccessibleName(value_ + QStringLiteral("，") + label_);
    updateGeometry();
    update();
}

QivShrinkingLabel::Fit StatCell::shownValue(const QString& value, double width) {
    return QivShrinkingLabel::fit(QivTypography::number.font(), value, int(std::floor(width)));
}

QRectF StatCell::valueRect(QSizeF size) {
    const double content = QivTypography::number.lineHeight + spacing + QivTypography::micro.lineHeight;
    return {0, (size.height() - content) / 2, size.width(), QivTypography::number.lineHeight};
}

QRectF StatCell::labelRect(QSizeF size) {
    return {0, valueRect(size).bottom() + spacing, size.width(), QivTypography::micro.lineHeight};
}

QSize StatCell::sizeHint() const {
    const double value = QFontMetricsF(QivTypography::number.font()).horizontalAdvance(value_);
    const double label = QFontMetricsF(QivTypography::micro.font()).horizontalAdvance(label_);
    return {int(std::ceil(std::max(value, label))), int(cellHeight)};
}

QSize StatCell::minimumSizeHint() const {
    return {0, int(cellHeight)};
}

void StatCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size(this->size());
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(tile, QivColors::Background::page.color());

    const QivShrinkingLabel::Fit value = shownValue(value_, size.width());
    painter.setFont(value.font);
    qivForeground(painter, QivColors::Text::primary);
    painter.drawText(valueRect(size), Qt::AlignCenter, value.text);

    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, QivColors::Text::tertiary);
    const QString label = painter.fontMetrics().elidedText(label_, Qt::ElideRight, int(std::floor(size.width())));
    painter.drawText(labelRect(size), Qt::AlignCenter, label);
}

}  // namespace qiv
