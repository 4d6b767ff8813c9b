#include "AccountFeature/Views/Kit/AccountButton.h"

#include "AccountFeature/Views/Kit/AccountSpinner.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

// The least a filled button is given, and the room its text keeps at the sides.
constexpr double accountButtonMinimumWidth = 60;
constexpr double accountButtonTextMargin = 24;

QPainterPath accountButtonShape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

AccountButton::AccountButton(QString text, AccountButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    spinnerTimer_ = new QTimer(this);
    spinnerTimer_->setInterval(AccountSpinner::frameInterval);
    connect(spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerAngle_ = AccountSpinner::nextAngle(spinnerAngle_);
        update();
    });
    setButtonStyle(style_);
}

void AccountButton::setButtonStyle(AccountButtonStyle style) {
    style_ = std::move(style);
    if (style_.isFullWidth()) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(*style_.height)));
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometry();
    update();
}

void AccountButton::setLabel(const QString& text) {
    if (this->text() == text) return;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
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

double AccountButton::drawnOpacity() const {
    return style_.opacity(isEnabled(), isDown());
}

AccountButton::LabelPlacement AccountButton::placeLabel(QSizeF bounds, QSizeF textSize, bool busy) {
    const double side = AccountSpinner::smallSide;
    const double width = textSize.width() + (busy ? side + spinnerGap : 0);
    const double left = (bounds.width() - width) / 2;
    LabelPlacement placement;
    if (busy) placement.spinner = QRectF(left, (bounds.height() - side) / 2, side, side);
    placement.text = QRectF(left + width - textSize.width(), (bounds.height() - textSize.height()) / 2,
                            textSize.width(), textSize.height());
    return placement;
}

QSizeF AccountButton::textSize() const {
    const QFontMetricsF metrics(style_.text.font());
    return {metrics.horizontalAdvance(text()), std::max(metrics.height(), style_.text.lineHeight)};
}

QSize AccountButton::sizeHint() const {
    const QSizeF label = textSize();
    const double busyWidth = busy_ ? AccountSpinner::smallSide + spinnerGap : 0;
    if (style_.isFullWidth()) {
        const double width = std::max(accountButtonMinimumWidth, label.width() + busyWidth + accountButtonTextMargin);
        return {int(std::ceil(width)), int(std::ceil(*style_.height))};
    }
    return {int(std::ceil(label.width() + busyWidth)), int(std::ceil(style_.text.lineHeight))};
}

QSize AccountButton::minimumSizeHint() const {
    if (style_.isFullWidth()) return {int(accountButtonMinimumWidth), int(std::ceil(*style_.height))};
    return sizeHint();
}

void AccountButton::showEvent(QShowEvent* event) {
    followSpinner();
    QAbstractButton::showEvent(event);
}

void AccountButton::hideEvent(QHideEvent* event) {
    spinnerTimer_->stop();
    QAbstractButton::hideEvent(event);
}

void AccountButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::changeEvent(event);
}

void AccountButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QRectF bounds(rect());
    const QPainterPath shape = accountButtonShape(bounds, style_.radius);
    switch (style_.kind) {
        case AccountButtonStyle::Kind::Primary: painter.fillPath(shape, QivGradients::primary().linearGradient()); break;
        case AccountButtonStyle::Kind::Secondary:
            painter.fillPath(shape, QivColors::Background::brandTint.color());
            break;
        case AccountButtonStyle::Kind::Danger: {
            painter.fillPath(shape, QivColors::Background::dangerTint.color());
            // Inside the edge, so the outline does not grow the button.
            constexpr double line = 1;
            painter.setPen(QPen(QivColors::Text::danger.color(), line));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(accountButtonShape(bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2),
                                                std::max(0.0, style_.radius - line / 2)));
            break;
        }
        case AccountButtonStyle::Kind::Link: break;
    }
    qivTextStyle(painter, style_.text);
    qivForeground(painter, style_.foreground(isEnabled()));
    const LabelPlacement placement = placeLabel(bounds.size(), textSize(), busy_);
    painter.drawText(placement.text, Qt::AlignCenter, text());
    // Part of the label: it fades with the button.
    if (busy_) AccountSpinner::paintRing(painter, placement.spinner, style_.foreground(isEnabled()), spinnerAngle_);
}

}  // namespace qiv
