#include "DesignKit/Views/QivModalCard.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Views/QivModalLayer.h"
#include "DesignKit/Tokens/QivColors.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qiv {

namespace {

QPainterPath cardShape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Takes every click inside the card, so none reaches the scrim beneath.
class Card final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

QivModalCard::QivModalCard(double width, const QivModalCardStyle& style, std::function<void()> onDismiss,
                           QWidget* content, QWidget* parent)
    : QWidget(parent), width_(width), style_(style), onDismiss_(std::move(onDismiss)), content_(content) {
    QivModalLayer::mark(*this);
    card_ = new Card(this);
    card_->setObjectName(QStringLiteral("modalCard"));
    auto* stack = new QVBoxLayout(card_);
    stack->setContentsMargins(style_.padding, style_.padding, style_.padding, style_.padding);
    stack->addWidget(content_);
    card_->installEventFilter(this);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    } else {
        resize(int(std::ceil(width_)) + 80, 400);
    }
    place(false);
}

QRect QivModalCard::cardRect() const {
    return card_->geometry();
}

void QivModalCard::dismiss() {
    if (onDismiss_) onDismiss_();
}

void QivModalCard::place(bool keepTop) {
    const int cardWidth = int(std::ceil(width_));
    QLayout* layout = card_->layout();
    const int cardHeight =
        layout->hasHeightForWidth() ? layout->heightForWidth(cardWidth) : layout->sizeHint().height();
    int top = (height() - cardHeight) / 2;
    // A card too high for the scrim stays centred, cut evenly.
    if (keepTop && cardHeight <= height()) top = std::clamp(card_->y(), 0, height() - cardHeight);
    card_->setGeometry((width() - cardWidth) / 2, top, cardWidth, cardHeight);
}

void QivModalCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QivColors::Overlay::scrimModal.color());
    const QRectF card(card_->geometry());
    const QPainterPath shape = cardShape(card, style_.radius);
    QivShadowPainter::paint(painter, shape, style_.shadow);
    painter.fillPath(shape, style_.fill.color());
    if (const double line = style_.outlineWidth; line > 0) {
        // Inside the edge, as an inner stroke.
        painter.setPen(QPen(style_.outline.color(), line));
        painter.setBrush(Qt::NoBrush);
        const double half = line / 2;
        painter.drawPath(cardShape(card.adjusted(half, half, -half, -half), style_.radius));
    }
}

void QivModalCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred on the content's real height (fonts and styles come with the
    // polish), before anything later may keep its top.
    ensurePolished();
    card_->layout()->activate();
    place(false);
    standing_ = true;
}

void QivModalCard::hideEvent(QHideEvent* event) {
    standing_ = false;
    QWidget::hideEvent(event);
}

void QivModalCard::resizeEvent(QResizeEvent* event) {
    place(false);
    QWidget::resizeEvent(event);
}

void QivModalCard::mousePressEvent(QMouseEvent* event) {
    pressedOnScrim_ = !card_->geometry().contains(event->position().toPoint());
    event->accept();
}

void QivModalCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool onScrim = !card_->geometry().contains(event->position().toPoint());
    event->accept();
    if (std::exchange(pressedOnScrim_, false) && onScrim) dismiss();
}

void QivModalCard::wheelEvent(QWheelEvent* event) {
    event->accept();
}

bool QivModalCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The content asked for another height.
    if (watched == card_ && event->type() == QEvent::LayoutRequest) place(standing_ && isVisible());
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
