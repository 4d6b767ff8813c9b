#include "AccountFeature/Views/Kit/AccountSpinner.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>

#include <algorithm>

namespace qiv {

namespace {

constexpr int accountSpinnerStep = 30;
constexpr int accountSpinnerArc = 270;

}  // namespace

AccountSpinner::AccountSpinner(Size size, QivColorToken tint, QWidget* parent)
    : QWidget(parent), side_(size == Size::Small ? smallSide : regularSide), tint_(tint), timer_(new QTimer(this)) {
    setFixedSize(side_, side_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(frameInterval);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = nextAngle(angle_);
        update();
    });
}

bool AccountSpinner::isSpinning() const {
    return timer_->isActive();
}

void AccountSpinner::showEvent(QShowEvent* event) {
    timer_->start();
    QWidget::showEvent(event);
}

void AccountSpinner::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

int AccountSpinner::nextAngle(int angle) {
    return (angle + accountSpinnerStep) % 360;
}

void AccountSpinner::paintRing(QPainter& painter, const QRectF& box, QivColorToken tint, int angle) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring's stroke stays inside the box.
    const double side = std::min(box.width(), box.height());
    const double line = side / 9.0;
    const double inset = line / 2 + side / 16.0;
    const QRectF ring = QRectF(box.center() - QPointF(side, side) / 2, QSizeF(side, side))
                            .adjusted(inset, inset, -inset, -inset);
    QPen pen(tint.color(), line);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(ring, -angle * 16, accountSpinnerArc * 16);
    painter.restore();
}

void AccountSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRing(painter, QRectF(rect()), tint_, angle_);
}

}  // namespace qiv
