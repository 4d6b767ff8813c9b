#include "QivBrowser/Lifecycle/WindowControlButton.h"

#include "DesignKit/Tokens/QivColors.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {
namespace {

QivColorToken dotColour(WindowControlButton::Role role) {
    switch (role) {
        case WindowControlButton::Role::Close: return QivColors::Status::danger;
        case WindowControlButton::Role::Minimise: return QivColors::Status::warning;
        case WindowControlButton::Role::Maximise: return QivColors::Status::success;
    }
    return QivColors::Status::idle;
}

QString accessibleText(WindowControlButton::Role role) {
    switch (role) {
        case WindowControlButton::Role::Close: return QStringLiteral("关闭");
        case WindowControlButton::Role::Minimise: return QStringLiteral("最小化");
        case WindowControlButton::Role::Maximise: return QStringLiteral("最大化");
    }
    return {};
}

}  // namespace

WindowControlButton::WindowControlButton(Role role, QWidget* parent) : QAbstractButton(parent), role_(role) {
    setFixedSize(buttonSize);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(accessibleText(role));
    setToolTip(accessibleText(role));
}

QPointF WindowControlButton::exactOrigin() const { return QPointF(pos()) + offset_; }

void WindowControlButton::setExactOrigin(QPointF origin) {
    const QPoint whole(static_cast<int>(std::floor(origin.x())), static_cast<int>(std::floor(origin.y())));
    const QPointF offset = origin - QPointF(whole);
    if (whole == pos() && offset == offset_) return;
    offset_ = offset;
    move(whole);
    update();
}

void WindowControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = offset_ + QPointF(buttonSize.width() / 2.0, buttonSize.height() / 2.0);
    const bool active = window() == nullptr || window()->isActiveWindow();
    const QivColorToken fill = active || hovered_ ? dotColour(role_) : QivColors::Border::strong;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill.color());
    painter.drawEllipse(centre, dotDiameter / 2, dotDiameter / 2);
    if (!hovered_) return;

    // The symbol, inside the dot, only under the pointer.
    QPen pen(QivColors::Icon::primary.color());
    pen.setWidthF(1.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal arm = dotDiameter * 0.22;
    switch (role_) {
        case Role::Close:
            painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
            painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
            break;
        case Role::Minimise: painter.drawLine(centre + QPointF(-arm * 1.2, 0), centre + QPointF(arm * 1.2, 0)); break;
        case Role::Maximise:
            painter.drawLine(centre + QPointF(-arm * 1.2, 0), centre + QPointF(arm * 1.2, 0));
            painter.drawLine(centre + QPointF(0, -arm * 1.2), centre + QPointF(0, arm * 1.2));
            break;
    }
}

void WindowControlButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowControlButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowControlButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) update();
    QAbstractButton::changeEvent(event);
}

bool WindowControlButton::event(QEvent* event) {
    // Qt tells a window's children of its activation by these, not by an
    // activation change, and does not repaint the window for it: a dot drawn
    // before the window had the keyboard stayed grey.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) update();
    return QAbstractButton::event(event);
}

}  // namespace qiv
