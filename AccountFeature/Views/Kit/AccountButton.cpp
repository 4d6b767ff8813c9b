#include "AccountFeature/Views/Kit/AccountButton.h"

#include "AccountFeature/Views/Kit/AccountSpinner.h"

#include <QtCore/QTimer>

namespace qiv {

AccountButton::AccountButton(QString text, AccountButtonStyle style, QWidget* parent)
    : QivButton(std::move(text), style, parent), style_(std::move(style)) {
    spinnerTimer_ = new QTimer(this);
    spinnerTimer_->setInterval(AccountSpinner::frameInterval);
    connect(spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerAngle_ = AccountSpinner::nextAngle(spinnerAngle_);
        update();
    });
}

void AccountButton::setButtonStyle(AccountButtonStyle style) {
    style_ = std::move(style);
    QivButton::setButtonStyle(style_);
}

void AccountButton::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    followSpinner();
    updateGeometry();
    update();
}

bool AccountButton::isSpinning() const {
    return spinnerTimer_->isActive();
}

void AccountButton::followSpinner() {
    if (busy_ && isVisible()) {
        if (!spinnerTimer_->isActive()) spinnerTimer_->start();
    } else {
        spinnerTimer_->stop();
    }
}

AccountButton::LabelPlacement AccountButton::placeLabel(QSizeF bounds, QSizeF textSize, bool busy) {
    const double side = AccountSpinner::smallSide;
    const auto placed = QivButton::placeLabel(bounds, textSize, busy ? QSizeF(side, side) : QSizeF(), spinnerGap);
    return {placed.leading, placed.text};
}

QSizeF AccountButton::leadingSize() const {
    if (!busy_) return {};
    return {double(AccountSpinner::smallSide), double(AccountSpinner::smallSide)};
}

void AccountButton::paintLeading(QPainter& painter, const QRectF& box, QivColorToken tint) {
    AccountSpinner::paintRing(painter, box, tint, spinnerAngle_);
}

void AccountButton::showEvent(QShowEvent* event) {
    followSpinner();
    QivButton::showEvent(event);
}

void AccountButton::hideEvent(QHideEvent* event) {
    spinnerTimer_->stop();
    QivButton::hideEvent(event);
}

}  // namespace qiv
