#include "DesignKit/Views/QivButton.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

// The least a full-width button is given, and the room its text keeps at the sides.
constexpr double qivButtonMinimumWidth = 60;
constexpr double qivButtonTextMargin = 24;

QPainterPath qivButtonShape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

QivButtonStyle QivButtonStyle::primary(double height) {
    return {.text = QivTypography::button,
            .textColour = QivColors::Text::onPrimary,
            .height = height,
            .gradient = QivGradients::primary(),
            .radius = 14,
            .pressedOpacity = 0.85};
}

QivButtonStyle QivButtonStyle::secondary(double height) {
    return {.text = QivTypography::bodyMedium,
            .textColour = QivColors::Text::brand,
            .height = height,
            .fill = QivColors::Background::brandTint,
            .radius = 12,
            .pressedOpacity = 0.8};
}

QivButtonStyle QivButtonStyle::danger(double height) {
    QivButtonStyle style = primary(height);
    style.gradient.reset();
    style.fill = QivColors::Status::danger;
    return style;
}

QivButtonStyle QivButtonStyle::link(QivColorToken token, const QivTextStyle& text) {
    return {.text = text, .textColour = token, .pressedOpacity = 0.7};
}

double QivButtonStyle::opacity(bool enabled, bool pressed) const {
    if (!enabled) return disabledOpacity;
    return pressed ? pressedOpacity : 1.0;
}

QivColorToken QivButtonStyle::foreground(bool enabled) const {
    if (!enabled && disabledTextColour) return *disabledTextColour;
    return textColour;
}

QivButton::QivButton(QString text, QivButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setButtonStyle(style_);
    connect(this, &QAbstractButton::pressed, this, &QivButton::followShadow);
    connect(this, &QAbstractButton::released, this, &QivButton::followShadow);
}

void QivButton::setButtonStyle(QivButtonStyle style) {
    style_ = std::move(style);
    setFont(style_.text.font());
    if (style_.isPadded()) {
        setSizePolicy(style_.stretches ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else if (style_.isFullWidth()) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(*style_.height)));
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    if (style_.shadow) {
        QivCardSurface::attachShadow(*this, style_.radius, *style_.shadow);
        followShadow();
    } else {
        QivCardSurface::detachShadow(*this);
    }
    updateGeometry();
    update();
}

void QivButton::followShadow() {
    if (style_.shadow) QivCardSurface::setShadowOpacity(*this, drawnOpacity());
}

void QivButton::setLabel(const QString& text) {
    if (this->text() == text) return;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void QivButton::setDimmedOpacity(double opacity) {
    if (opacity == dimmed_) return;
    dimmed_ = opacity;
    followShadow();
    update();
}

double QivButton::drawnOpacity() const {
    return style_.opacity(isEnabled(), isDown()) * dimmed_;
}

QivButton::LabelPlacement QivButton::placeLabel(QSizeF bounds, QSizeF textSize, QSizeF leading, double gap) {
    const bool hasLeading = !leading.isEmpty();
    const double width = textSize.width() + (hasLeading ? leading.width() + gap : 0);
    const double left = (bounds.width() - width) / 2;
    LabelPlacement placement;
    if (hasLeading) {
        placement.leading = QRectF(left, (bounds.height() - leading.height()) / 2, leading.width(), leading.height());
    }
    placement.text = QRectF(left + width - textSize.width(), (bounds.height() - textSize.height()) / 2,
                            textSize.width(), textSize.height());
    return placement;
}

QSizeF QivButton::textSize() const {
    const QFontMetricsF metrics(style_.text.font());
    return {metrics.horizontalAdvance(text()), std::max(metrics.height(), style_.text.lineHeight)};
}

double QivButton::leadingWidth() const {
    const QSizeF leading = leadingSize();
    return leading.isEmpty() ? 0 : leading.width() + leadingGap();
}

QSize QivButton::sizeHint() const {
    if (style_.isPadded()) {
        const QFontMetricsF metrics(style_.text.font());
        const double width = metrics.horizontalAdvance(text()) + 2 * *style_.sidePadding;
        const double height = style_.height ? *style_.height : metrics.height();
        return {int(std::ceil(width)), int(std::ceil(height))};
    }
    const double textWidth = QFontMetricsF(style_.text.font()).horizontalAdvance(text()) + leadingWidth();
    if (style_.isFullWidth()) {
        return {int(std::ceil(std::max(qivButtonMinimumWidth, textWidth + qivButtonTextMargin))),
                int(std::ceil(*style_.height))};
    }
    return {int(std::ceil(textWidth)), int(std::ceil(style_.text.lineHeight))};
}

QSize QivButton::minimumSizeHint() const {
    if (style_.isPadded()) {
        if (!style_.stretches) return sizeHint();
        return {int(2 * *style_.sidePadding), sizeHint().height()};
    }
    if (style_.isFullWidth()) return {int(qivButtonMinimumWidth), int(std::ceil(*style_.height))};
    return sizeHint();
}

bool QivButton::hitButton(const QPoint& position) const {
    if (!style_.shapeTakesClicks) return QAbstractButton::hitButton(position);
    return qivButtonShape(QRectF(rect()), style_.radius).contains(QPointF(position) + QPointF(0.5, 0.5));
}

void QivButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        followShadow();
    }
    QAbstractButton::changeEvent(event);
}

void QivButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QRectF bounds(rect());
    if (style_.gradient || style_.fill) {
        const QPainterPath shape = qivButtonShape(bounds, style_.radius);
        if (style_.gradient) {
            painter.fillPath(shape, QBrush(style_.gradient->linearGradient()));
        } else {
            painter.fillPath(shape, style_.fill->color());
        }
    }
    if (style_.outline) {
        // Inside the edge, so the outline does not grow the button.
        constexpr double line = 1;
        painter.setPen(QPen(style_.outline->color(), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(qivButtonShape(bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2),
                                        std::max(0.0, style_.radius - line / 2)));
    }
    const QivColorToken foreground = style_.foreground(isEnabled());
    qivTextStyle(painter, style_.text);
    qivForeground(painter, foreground);
    if (style_.isPadded()) {
        const double padding = *style_.sidePadding;
        painter.drawText(bounds.adjusted(padding, 0, -padding, 0), Qt::AlignCenter, text());
        return;
    }
    const LabelPlacement placement = placeLabel(bounds.size(), textSize(), leadingSize(), leadingGap());
    painter.drawText(placement.text, Qt::AlignCenter, text());
    // Part of the label: it fades with the button.
    if (!placement.leading.isNull()) paintLeading(painter, placement.leading, foreground);
}

}  // namespace qiv
