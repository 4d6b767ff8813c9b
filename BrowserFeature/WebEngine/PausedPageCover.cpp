#include "BrowserFeature/WebEngine/PausedPageCover.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DesignKit/Views/QivModalLayer.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace qiv {

namespace {

constexpr int pausedCoverWidth = 400;
constexpr int pausedCoverMargin = 16;
constexpr int pausedCoverPadding = 20;
// The paused page under the card is dimmed (black at this alpha).
constexpr int pausedCoverScrimAlpha = 96;

}  // namespace

PausedPageCover::PausedPageCover(QWidget* view) : QWidget(view), card_(new QFrame(this)) {
    setAttribute(Qt::WA_NoMousePropagation);
    // Holds the user until they bring the page back: nothing comes up over it.
    QivModalLayer::mark(*this);
    auto* frame = static_cast<QFrame*>(card_);
    frame->setObjectName(QStringLiteral("pausedPageCard"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Window);

    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(pausedCoverPadding, pausedCoverPadding, pausedCoverPadding, pausedCoverPadding);
    column->setSpacing(12);
    title_ = new QLabel(BrowserStrings::pausedTitle(), card_);
    QFont heading = title_->font();
    heading.setBold(true);
    title_->setFont(heading);
    column->addWidget(title_);
    message_ = new QLabel(BrowserStrings::pausedMessage(), card_);
    message_->setWordWrap(true);
    column->addWidget(message_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    resume_ = new QPushButton(BrowserStrings::pausedResume(), card_);
    resume_->setDefault(true);
    connect(resume_, &QPushButton::clicked, this, &PausedPageCover::resumeRequested);
    buttons->addWidget(resume_);
    column->addLayout(buttons);

    view->installEventFilter(this);
    place();
}

void PausedPageCover::place() {
    const QWidget* view = parentWidget();
    setGeometry(view->rect());
    const int width = std::max(0, std::min(pausedCoverWidth, view->width() - 2 * pausedCoverMargin));
    const int height = std::min(
        card_->layout()->hasHeightForWidth() ? card_->layout()->totalHeightForWidth(width) : card_->sizeHint().height(),
        std::max(0, view->height() - 2 * pausedCoverMargin));
    const int top = std::min(view->height() / 5, view->height() - height - pausedCoverMargin);
    card_->setGeometry((view->width() - width) / 2, std::max(pausedCoverMargin, top), width, height);
}

bool PausedPageCover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void PausedPageCover::mousePressEvent(QMouseEvent* event) {
    // A click on the dimmed page does not reach it.
    event->accept();
}

void PausedPageCover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, pausedCoverScrimAlpha));
}

}  // namespace qiv
