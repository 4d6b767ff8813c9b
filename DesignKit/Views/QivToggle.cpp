#include "DesignKit/Views/QivToggle.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

// The knob's lift: the sheet scrim at a quarter of its opacity, one point down.
QivShadowStyle qivToggleKnobShadow() {
    const QivColorToken scrim = QivColors::Overlay::scrimSheet;
    const auto quarter = std::uint32_t(std::lround(scrim.alpha() * 0.25));
    QivShadowStyle style;
    style.layers.push_back({0, 1, 2, 0, QivColorToken{(scrim.rgba & 0xFFFFFF00U) | quarter}, false});
    return style;
}

QPainterPath qivToggleCapsule(const QRectF& bounds) {
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    return capsule;
}

}  // namespace

QMargins QivToggle::shadowRoom() {
    // The knob sits inside the track by `inset`; only its shadow's reach past
    // that needs room beyond the track.
    const QMarginsF reach = QivShadowPainter::margins(qivToggleKnobShadow());
    const qreal inset = (trackHeight - knobDiameter) / 2;
    const auto beyond = [inset](qreal side) { return int(std::ceil(std::max<qreal>(0, side - inset))); };
    return {beyond(reach.left()), beyond(reach.top()), beyond(reach.right()), beyond(reach.bottom())};
}

QivToggleStyle QivToggleStyle::standard() {
    return {QivColors::Background::muted, QivColors::Border::default_};
}

QivToggle::QivToggle(const QString& accessibleName, const QivToggleStyle& style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    checkStateSet();
}

QSize QivToggle::sizeHint() const {
    return QSize(trackWidth, trackHeight).grownBy(shadowRoom());
}

QRectF QivToggle::track() const {
    const QMargins room = shadowRoom();
    return {qreal(room.left()), qreal(room.top()), qreal(trackWidth), qreal(trackHeight)};
}

QRectF QivToggle::knob() const {
    const QRectF bounds = track();
    const qreal inset = (trackHeight - knobDiameter) / 2;
    const qreal left = isChecked() ? bounds.right() - inset - knobDiameter : bounds.left() + inset;
    return {left, bounds.top() + inset, knobDiameter, knobDiameter};
}

void QivToggle::checkStateSet() {
    setAccessibleDescription(isChecked() ? QStringLiteral("开") : QStringLiteral("关"));
    update();
}

bool QivToggle::hitButton(const QPoint& point) const {
    return qivToggleCapsule(track()).contains(QPointF(point) + QPointF(0.5, 0.5));
}

void QivToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF bounds = track();
    if (isChecked()) {
        painter.fillPath(qivToggleCapsule(bounds), QivGradients::primary().linearGradient());
    } else {
        painter.fillPath(qivToggleCapsule(bounds), style_.offFill.color());
        painter.setPen(QPen(style_.offBorder.color(), 1));
        painter.drawPath(qivToggleCapsule(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
    }
    QPainterPath circle;
    circle.addEllipse(knob());
    QivShadowPainter::paint(painter, circle, qivToggleKnobShadow());
    painter.fillPath(circle, QivColors::Background::card.color());
}

}  // namespace qiv
