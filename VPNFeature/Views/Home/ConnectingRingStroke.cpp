#include "VPNFeature/Views/Home/ConnectingRingStroke.h"

#include "DesignKit/Tokens/QivGradients.h"
#include "VPNFeature/Views/Home/RingPainting.h"
#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"

#include <QtCore/QEvent>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

namespace qiv {

ConnectingRingStroke::ConnectingRingStroke(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(turnMilliseconds);
    turn_->setLoopCount(-1);
    turn_->setEasingCurve(QEasingCurve::Linear);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        rotation_ = value.toDouble();
        update();
    });
}

bool ConnectingRingStroke::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange ||
        event->type() == VPNMotionEnabledKey::changeEventType())
        follow();
    return QWidget::event(event);
}

void ConnectingRingStroke::follow() {
    // The desktop offers no reduce-motion setting to Qt, so the switch alone decides.
    const bool allowed = VPNMotionEnabledKey::value(*this);
    if (allowed == spinning_) return;
    spinning_ = allowed;
    if (spinning_) {
        turn_->start();
    } else {
        turn_->stop();
        rotation_ = 0;
        update();
    }
}

void ConnectingRingStroke::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(rotation_);
    painter.translate(-centre);
    strokeRing(painter, QRectF(rect()), QBrush(gradientIn(QivColors::Components::PowerRingConnecting::wave1Stroke(),
                                                          QRectF(rect()))),
               lineWidth);
}

}  // namespace qiv
