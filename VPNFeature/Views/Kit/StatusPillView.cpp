#include "VPNFeature/Views/Kit/StatusPillView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

StatusPillView::StatusPillView(QString text, StatusTone tone, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), tone_(tone) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void StatusPillView::set(QString text, StatusTone tone) {
    if (text == text_ && tone == tone_) return;
    text_ = std::move(text);
    tone_ = tone;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QivColorToken StatusPillView::textColour(StatusTone tone) {
    switch (tone) {
        case StatusTone::Danger: return QivColors::Text::danger;
        case StatusTone::Brand: return QivColors::Text::brand;
        case StatusTone::Success: return QivColors::Text::success;
        case StatusTone::Warning: return QivColors::Text::warning;
    }
    return QivColors::Text::brand;
}

QivColorToken StatusPillView::tint(StatusTone tone) {
    switch (tone) {
        case StatusTone::Danger: return QivColors::Background::dangerTint;
        case StatusTone::Brand: return QivColors::Background::brandTint;
        case StatusTone::Success: return QivColors::Background::successTint;
        case StatusTone::Warning: return QivColors::Background::warningTint;
    }
    return QivColors::Background::brandTint;
}

QSize StatusPillView::sizeHint() const {
    const double textWidth = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text_);
    return {int(std::ceil(2 * horizontalPadding + dotSize + spacing + textWidth)), int(pillHeight)};
}

void StatusPillView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(width(), pillHeight));
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, pillHeight / 2, pillHeight / 2);
    painter.fillPath(capsule, tint(tone_).color());
    const QColor colour = textColour(tone_).color();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(horizontalPadding, (pillHeight - dotSize) / 2, dotSize, dotSize));
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, textColour(tone_));
    const QRectF textRect = bounds.adjusted(horizontalPadding + dotSize + spacing, 0, -horizontalPadding, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text_);
}

}  // namespace qiv
