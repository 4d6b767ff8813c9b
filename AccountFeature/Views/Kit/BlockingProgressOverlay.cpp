#include "AccountFeature/Views/Kit/BlockingProgressOverlay.h"

#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountSpinner.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

BlockingProgressOverlay::BlockingProgressOverlay(const QString& message, QWidget* parent)
    : QWidget(parent), card_(new QWidget(this)) {
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    column->setSpacing(spacing);
    spinner_ = new AccountSpinner(AccountSpinner::Size::Regular, QivColors::Icon::secondary, card_);
    message_ = makeAccountLabel(message, QivTypography::body, QivColors::Text::primary, card_);
    message_->setAlignment(Qt::AlignCenter);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    card_->installEventFilter(this);
    // One element for assistive technology.
    setAccessibleName(message);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    place();
}

void BlockingProgressOverlay::setMessage(const QString& message) {
    if (message_->text() == message) return;
    message_->setText(message);
    setAccessibleName(message);
    place();
}

QRect BlockingProgressOverlay::cardRect() const {
    return card_->geometry();
}

void BlockingProgressOverlay::place() {
    const QSize size = card_->layout()->sizeHint();
    card_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    update();
}

void BlockingProgressOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QivColors::Overlay::scrimModal.color());
    QivCardSurface{QivRadius::r20, QivColors::Background::card, QivShadows::float_()}.paint(
        painter, QRectF(card_->geometry()));
}

void BlockingProgressOverlay::resizeEvent(QResizeEvent* event) {
    place();
    QWidget::resizeEvent(event);
}

void BlockingProgressOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The keyboard leaves the fields beneath while the action runs.
    setFocus(Qt::OtherFocusReason);
}

void BlockingProgressOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void BlockingProgressOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void BlockingProgressOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void BlockingProgressOverlay::wheelEvent(QWheelEvent* event) {
    event->accept();
}
void BlockingProgressOverlay::keyPressEvent(QKeyEvent* event) {
    event->accept();
}
bool BlockingProgressOverlay::focusNextPrevChild(bool) {
    return true;
}

bool BlockingProgressOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (watched == card_ && event->type() == QEvent::LayoutRequest) place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
