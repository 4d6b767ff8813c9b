#include "SettingsFeature/Views/Kit/SettingsButton.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

using Kind = SettingsButtonStyle::Kind;

SettingsButtonStyle SettingsButtonStyle::gradient(double height, double radius, const QivTextStyle& style) {
    return {Kind::Gradient, height, radius, style, QivColors::Text::onPrimary, false};
}

SettingsButtonStyle SettingsButtonStyle::secondary(double height, double radius, const QivTextStyle& style,
                                                   bool fill) {
    return {Kind::Secondary, height, radius, style, QivColors::Text::primary, fill};
}

SettingsButtonStyle SettingsButtonStyle::tint(double height, double radius) {
    return {Kind::Tint, height, radius, QivTypography::labelMedium, QivColors::Text::brand, false};
}

SettingsButtonStyle SettingsButtonStyle::link(QivColorToken token, const QivTextStyle& style) {
    return {Kind::Link, 0, 0, style, token, false};
}

double SettingsButtonStyle::horizontalPadding() const {
    switch (kind) {
        case Kind::Gradient: return 20;
        case Kind::Secondary: return 16;
        case Kind::Tint: return 14;
        case Kind::Link: return 0;
    }
    return 0;
}

double SettingsButtonStyle::pressedOpacity() const {
    switch (kind) {
        case Kind::Gradient: return 0.85;
        case Kind::Secondary:
        case Kind::Tint: return 0.8;
        case Kind::Link: return 0.6;
    }
    return 1;
}

double SettingsButtonStyle::disabledOpacity() const {
    return kind == Kind::Link ? 1 : 0.5;
}

SettingsButton::SettingsButton(const QString& text, SettingsButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(text);
    setAccessibleName(text);
    setFont(style_.text.font());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(style_.stretches() ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

double SettingsButton::drawnOpacity() const {
    if (!isEnabled()) return style_.disabledOpacity();
    return isDown() ? style_.pressedOpacity() : 1;
}

QSize SettingsButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double width = metrics.horizontalAdvance(text()) + 2 * style_.horizontalPadding();
    const double height = style_.kind == Kind::Link ? metrics.height() : style_.height;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize SettingsButton::minimumSizeHint() const {
    if (!style_.stretches()) return sizeHint();
    return {int(2 * style_.horizontalPadding()), sizeHint().height()};
}

void SettingsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, style_.radius, style_.radius);
    switch (style_.kind) {
        case Kind::Gradient: painter.fillPath(shape, QBrush(QivGradients::primary().linearGradient())); break;
        case Kind::Secondary: {
            painter.fillPath(shape, QivColors::Background::page.color());
            QPainterPath inner;
            const QRectF edge = box.adjusted(0.5, 0.5, -0.5, -0.5);
            inner.addRoundedRect(edge, style_.radius - 0.5, style_.radius - 0.5);
            painter.setPen(QPen(QivColors::Border::default_.color(), 1));
            painter.drawPath(inner);
            break;
        }
        case Kind::Tint: painter.fillPath(shape, QivColors::Background::brandTint.color()); break;
        case Kind::Link: break;
    }
    painter.setFont(font());
    qivForeground(painter, style_.colour);
    const double padding = style_.horizontalPadding();
    painter.drawText(box.adjusted(padding, 0, -padding, 0), Qt::AlignCenter, text());
}

}  // namespace qiv
