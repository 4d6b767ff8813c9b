#include "VPNFeature/Views/Kit/SmallSpinner.h"

#include "DesignKit/Tokens/QivColors.h"
#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QPainter>

namespace qiv {

namespace {

constexpr int smallSpinnerInterval = 80;
constexpr int smallSpinnerStep = 30;

}  // namespace

SmallSpinner::SmallSpinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(smallSpinnerInterval);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + smallSpinnerStep) % 360;
        update();
    });
}

bool SmallSpinner::isSpinning() const {
    return timer_->isActive();
}

bool SmallSpinner::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    const auto type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::ParentChange ||
        type == VPNMotionEnabledKey::changeEventType())
        follow();
    return handled;
}

void SmallSpinner::follow() {
    const bool turn = isVisible() && VPNMotionEnabledKey::value(*this);
    if (turn && !timer_->isActive()) timer_->start();
    if (!turn) timer_->stop();
}

void SmallSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(QPointF(size - diameter, size - diameter) / 2, QSizeF(diameter, diameter));
    QPen pen(QivColors::Icon::secondary.color(), lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(ring, -angle_ * 16, 270 * 16);
}

}  // namespace qiv
