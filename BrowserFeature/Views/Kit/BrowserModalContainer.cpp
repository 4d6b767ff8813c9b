#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace qiv {

namespace {

QPainterPath cardShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, BrowserModalContainer::cornerRadius, BrowserModalContainer::cornerRadius);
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

BrowserModalContainer::BrowserModalContainer(double width, std::function<void()> onDismiss, QWidget* content,
                                             const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), width_(width), onDismiss_(std::move(onDismiss)), palette_(palette), content_(content) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("browserModal"));
    card_ = new Card(this);
    card_->setObjectName(QStringLiteral("browserModalCard"));
    auto* stack = new QVBoxLayout(card_);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->addWidget(content_);
    card_->installEventFilter(this);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    } else {
        resize(int(std::ceil(width_)) + 80, 400);
    }
    place();
}

QRect BrowserModalContainer::cardRect() const {
    return card_->geometry();
}

void BrowserModalContainer::place() {
    const int cardWidth = int(std::ceil(width_));
    QLayout* layout = card_->layout();
    const int cardHeight =
        layout->hasHeightForWidth() ? layout->heightForWidth(cardWidth) : layout->sizeHint().height();
    card_->setGeometry((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
}

void BrowserModalContainer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QivColors::Overlay::scrimModal.color());
    const QRectF card(card_->geometry());
    const QPainterPath shape = cardShape(card);
    QivShadowPainter::paint(painter, shape, QivShadows::float_());
    painter.fillPath(shape, palette_.panelBackground.color());
    if (const double line = outlineWidth(); line > 0) {
        // Inside the edge, as an inner stroke.
        painter.setPen(QPen(palette_.divider.color(), line));
        painter.setBrush(Qt::NoBrush);
        const double half = line / 2;
        painter.drawPath(cardShape(card.adjusted(half, half, -half, -half)));
    }
}

void BrowserModalContainer::resizeEvent(QResizeEvent* event) {
    place();
    QWidget::resizeEvent(event);
}

void BrowserModalContainer::mousePressEvent(QMouseEvent* event) {
    pressedOnScrim_ = !card_->geometry().contains(event->position().toPoint());
    event->accept();
}

void BrowserModalContainer::mouseReleaseEvent(QMouseEvent* event) {
    const bool onScrim = !card_->geometry().contains(event->position().toPoint());
    event->accept();
    if (std::exchange(pressedOnScrim_, false) && onScrim && onDismiss_) onDismiss_();
}

void BrowserModalContainer::wheelEvent(QWheelEvent* event) {
    event->accept();
}

void BrowserModalContainer::keyPressEvent(QKeyEvent* event) {
    // Escape reaches here only when the focused widget in the card let it pass.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (onDismiss_) onDismiss_();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BrowserModalContainer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (watched == card_ && event->type() == QEvent::LayoutRequest) place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
