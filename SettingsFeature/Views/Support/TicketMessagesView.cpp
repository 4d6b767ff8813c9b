#include "SettingsFeature/Views/Support/TicketMessagesView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "SettingsFeature/Support/SupportTicketsModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/About/AboutViewParts.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <utility>

namespace qiv {

namespace {

constexpr double ticketMessagesBubbleRadius = 12;
constexpr int ticketMessagesLineStep = 40;

QString ticketMessagesKey(int index) {
    return QString::number(index);
}

}  // namespace

TicketMessagesView::TicketMessagesView(std::vector<OperationsTicketMessage> messages, QWidget* parent)
    : QAbstractScrollArea(parent),
      messages_(std::move(messages)),
      heights_(messages_.size(), -1),
      engine_(
          *viewport(), [this] { return inSight(); },
          [this](const QivRowsInSightEngine::Row& row, QWidget* parent) { return makeBubble(row.index, parent); }) {
    engine_.setFocusOf([](QWidget&) -> QWidget* { return nullptr; });
    engine_.setKeyboardHome(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setRange(0, std::max(0, count() - 1) * placeUnit);
    verticalScrollBar()->setSingleStep(placeUnit / 10);
    verticalScrollBar()->setPageStep(placeUnit);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_) fromBar(value);
    });
}

QWidget* TicketMessagesView::bubble(int index) const {
    return engine_.widget(ticketMessagesKey(index));
}

void TicketMessagesView::scrollToMessage(int index) {
    if (count() == 0) return;
    top_ = std::clamp(index, 0, count() - 1);
    offset_ = 0;
    scrollBy(0);
}

QWidget* TicketMessagesView::make(int index) {
    return engine_.obtain({ticketMessagesKey(index), index, {}});
}

QWidget* TicketMessagesView::makeBubble(int index, QWidget* parent) const {
    const OperationsTicketMessage& message = messages_[std::size_t(index)];
    const bool fromSupport = message.role.kind() == OperationsTicketMessage::Role::Kind::Support;
    auto* bubble = new AboutSurface(fromSupport ? QivColors::Background::brandTint : QivColors::Background::page,
                                    ticketMessagesBubbleRadius, parent);
    bubble->setObjectName(QStringLiteral("ticketMessage-") + QString::number(index));
    auto* lines = new QVBoxLayout(bubble);
    lines->setContentsMargins(inset, inset, inset, inset);
    lines->setSpacing(senderGap);
    QLabel* sender =
        makeSettingsLabel(fromSupport ? SettingsStrings::ticketFromSupport() : SettingsStrings::ticketFromMe(),
                          QivTypography::labelMedium, fromSupport ? QivColors::Text::brand : QivColors::Text::secondary);
    sender->setObjectName(QStringLiteral("ticketMessageSender"));
    lines->addWidget(sender);
    // As the chat shows its answers: bounded, wrapped anywhere it must, selectable, laid out once per width.
    auto* text = new QivBreakingLabel(SupportTicketsModel::shownMessage(message));
    qivTextStyle(*text, QivTypography::body);
    qivForeground(*text, QivColors::Text::primary);
    text->setObjectName(QStringLiteral("ticketMessageText"));
    lines->addWidget(text);
    return bubble;
}

int TicketMessagesView::heightOf(int index) {
    const int width = viewport()->width();
    if (width != measuredWidth_) {
        std::fill(heights_.begin(), heights_.end(), -1);
        measuredWidth_ = width;
    }
    int& height = heights_[std::size_t(index)];
    if (height < 0) {
        QWidget* shown = make(index);
        const int forWidth = shown->heightForWidth(width);
        height = forWidth >= 0 ? forWidth : shown->sizeHint().height();
        ++measured_;
    }
    return height;
}

int TicketMessagesView::pitchOf(int index) {
    return heightOf(index) + (index + 1 < count() ? spacing : 0);
}

void TicketMessagesView::scrollBy(int pixels) {
    if (count() == 0) return place();
    offset_ += pixels;
    while (offset_ < 0 && top_ > 0) offset_ += pitchOf(--top_);
    offset_ = std::max(offset_, 0);
    while (top_ + 1 < count() && offset_ >= pitchOf(top_)) offset_ -= pitchOf(top_++);
    keepToEnd();
    place();
}

// The messages below the top edge fill the view, unless all of them are shorter than it.
void TicketMessagesView::keepToEnd() {
    const int view = viewport()->height();
    int below = -offset_;
    for (int i = top_; i < count() && below < view; ++i) below += pitchOf(i);
    if (below >= view) return;
    int above = 0;
    int first = count();
    while (first > 0 && above < view) above += pitchOf(--first);
    if (above <= view) {
        top_ = 0;
        offset_ = 0;
        return;
    }
    top_ = first;
    offset_ = above - view;
}

void TicketMessagesView::place() {
    engine_.place();
    const int fraction = count() == 0 ? 0 : offset_ * placeUnit / std::max(1, pitchOf(top_));
    syncing_ = true;
    verticalScrollBar()->setValue(top_ * placeUnit + std::min(fraction, placeUnit - 1));
    syncing_ = false;
}

std::vector<QivRowsInSightEngine::Row> TicketMessagesView::inSight() {
    const int view = viewport()->height();
    const int width = viewport()->width();
    std::vector<QivRowsInSightEngine::Row> rows;
    int y = -offset_;
    for (int i = top_; i < count() && y < view; ++i) {
        const int height = heightOf(i);
        rows.push_back({ticketMessagesKey(i), i, QRect(0, y, width, height)});
        y += height + spacing;
    }
    return rows;
}

void TicketMessagesView::fromBar(int value) {
    if (count() == 0) return;
    top_ = std::clamp(value / placeUnit, 0, count() - 1);
    offset_ = (value % placeUnit) * pitchOf(top_) / placeUnit;
    scrollBy(0);
}

void TicketMessagesView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    scrollBy(0);
}

void TicketMessagesView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const int steps = pixels.isNull() ? event->angleDelta().y() * QApplication::wheelScrollLines() * 20 / 120
                                      : pixels.y();
    if (steps == 0) return event->ignore();
    const int before = verticalScrollBar()->value();
    const int offsetBefore = offset_;
    scrollBy(-steps);
    // A view at its end lets the wheel go on to what holds it.
    event->setAccepted(verticalScrollBar()->value() != before || offset_ != offsetBefore);
}

void TicketMessagesView::keyPressEvent(QKeyEvent* event) {
    const int view = viewport()->height();
    switch (event->key()) {
        case Qt::Key_Up: return scrollBy(-ticketMessagesLineStep);
        case Qt::Key_Down: return scrollBy(ticketMessagesLineStep);
        case Qt::Key_PageUp: return scrollBy(-std::max(ticketMessagesLineStep, view - ticketMessagesLineStep));
        case Qt::Key_PageDown: return scrollBy(std::max(ticketMessagesLineStep, view - ticketMessagesLineStep));
        case Qt::Key_Home: return scrollToMessage(0);
        case Qt::Key_End:
            if (count() == 0) return;
            top_ = count() - 1;
            offset_ = pitchOf(top_);
            return scrollBy(0);
        default: QAbstractScrollArea::keyPressEvent(event);
    }
}

}  // namespace qiv
