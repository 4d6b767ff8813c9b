#include "BrowserFeature/Views/Toolbar/ToolbarIconButton.h"

#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

ToolbarIconButton::ToolbarIconButton(const QString& systemName, const QString& help, bool enabled, double iconSize,
                                     bool rotated, bool highlighted, std::function<void()> action,
                                     const BrowserPalette& palette, QWidget* parent)
    : QAbstractButton(parent),
      systemName_(systemName),
      iconSize_(iconSize),
      rotated_(rotated),
      highlighted_(highlighted),
      action_(std::move(action)),
      palette_(palette) {
    setToolTip(help);
    setAccessibleName(help);
    setEnabled(enabled);
    setCheckable(true);
    setChecked(highlighted);
    setFocusPolicy(Qt::NoFocus);
    const int side = int(BrowserMetrics::toolbarButtonSize);
    setFixedSize(side, side);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void ToolbarIconButton::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setChecked(highlighted);
    update();
}

QivColorToken ToolbarIconButton::glyphColour(const BrowserPalette& palette, bool enabled, bool highlighted) {
    if (!enabled) return palette.iconDisabled;
    if (highlighted && !palette.isDark) return QivColors::Icon::brand;
    return palette.icon;
}

std::optional<QivColorToken> ToolbarIconButton::circleColour(const BrowserPalette& palette, bool enabled,
                                                             bool highlighted, bool hovered) {
    if (highlighted) return palette.hoverBackground;
    if (hovered && enabled) return palette.buttonHoverBackground;
    return std::nullopt;
}

QSize ToolbarIconButton::sizeHint() const {
    const int side = int(BrowserMetrics::toolbarButtonSize);
    return {side, side};
}

bool ToolbarIconButton::hitButton(const QPoint& point) const {
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    return circle.contains(QPointF(point) + QPointF(0.5, 0.5));
}

void ToolbarIconButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarIconButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolbarIconButton::hideEvent(QHideEvent* event) {
    // A button that leaves the row forgets the pointer (stop and reload swap).
    hovered_ = false;
    QAbstractButton::hideEvent(event);
}

void ToolbarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (const auto circle = circleColour(palette_, isEnabled(), highlighted_, hovered_)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle->color());
        painter.drawEllipse(bounds);
    }
    const double side = std::round(glyphScale * iconSize_);
    const QPixmap glyph = QivSymbol::pixmap(systemName_, glyphColour(palette_, isEnabled(), highlighted_),
                                            QSize(int(side), int(side)), devicePixelRatioF());
    painter.translate(bounds.center());
    if (rotated_) painter.rotate(90);
    painter.drawPixmap(QPointF(-side / 2, -side / 2), glyph);
}

}  // namespace qiv
