#include "VPNFeature/Views/Kit/ModalContainer.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace qiv {

namespace {

QPainterPath panelShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, VPNMetrics::modalRadius, VPNMetrics::modalRadius);
    return path;
}

// The panel takes every click inside it, so none reaches the scrim beneath.
class Panel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

ModalContainer::ModalContainer(double width, std::function<void()> onDismiss, QWidget* content, QWidget* parent)
    : QWidget(parent), width_(width), onDismiss_(std::move(onDismiss)), content_(content) {
    panel_ = new Panel(this);
    panel_->setObjectName(QStringLiteral("modalPanel"));
    auto* stack = new QVBoxLayout(panel_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(content_);
    panel_->installEventFilter(this);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    } else {
        resize(int(std::ceil(width_)) + 80, 400);
    }
    place();
}

void ModalContainer::place() {
    const int panelWidth = int(std::ceil(width_));
    QLayout* layout = panel_->layout();
    const int panelHeight = layout->hasHeightForWidth() ? layout->heightForWidth(panelWidth)
                                                        : layout->sizeHint().height();
    panel_->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);
}

void ModalContainer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QivColors::Overlay::scrimModal.color());
    const QPainterPath panel = panelShape(QRectF(panel_->geometry()));
    QivShadowPainter::paint(painter, panel, QivShadows::float_());
    painter.fillPath(panel, QivColors::Background::card.color());
}

void ModalContainer::resizeEvent(QResizeEvent* event) {
    place();
    QWidget::resizeEvent(event);
}

void ModalContainer::mousePressEvent(QMouseEvent* event) {
    pressedOnScrim_ = !panel_->geometry().contains(event->position().toPoint());
    event->accept();
}

void ModalContainer::mouseReleaseEvent(QMouseEvent* event) {
    const bool onScrim = !panel_->geometry().contains(event->position().toPoint());
    event->accept();
    if (std::exchange(pressedOnScrim_, false) && onScrim && onDismiss_) onDismiss_();
}

bool ModalContainer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The content asked for another height.
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
