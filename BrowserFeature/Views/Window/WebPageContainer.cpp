#include "BrowserFeature/Views/Window/WebPageContainer.h"

#include "BrowserFeature/PagePort/BrowserWebPage.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "DesignKit/Painting/QivUnevenRoundedRectangle.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace qiv {

WebPageContainer::WebPageContainer(const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), palette_(palette) {
    setObjectName(QStringLiteral("webPageContainer"));
}

WebPageContainer::~WebPageContainer() {
    // Qt would delete a child that is still here; the view is its page's.
    release();
}

void WebPageContainer::follow(BrowserWebPage* page, const BrowserFocusRequest& request) {
    QWidget* wanted = page ? page->view() : nullptr;
    if (wanted != view_.data() || (view_ && view_->parentWidget() != this)) {
        release();
        if (wanted) {
            // The engine draws the page into a texture: a window that has
            // never held such a view gets its native window made anew when it
            // takes the first one in, and loses its activation (and so the
            // keyboard) with the old one. The window the user is in stays so.
            QWidget* top = window();
            const bool wasActive = top->isActiveWindow();
            view_ = wanted;
            wanted->setParent(this);
            wanted->setGeometry(rect());
            wanted->show();
            if (wasActive && !top->isActiveWindow()) top->activateWindow();
            focusView(false);
        }
    }
    if (request.target == BrowserFocusRequest::Target::None && request.serial != lastSerial_ && view_)
        focusView(true);
    lastSerial_ = request.serial;
}

void WebPageContainer::release() {
    if (!view_) return;
    QWidget* view = view_.data();
    view_.clear();
    if (view->parentWidget() != this) return;
    view->hide();
    view->setParent(nullptr);
}

void WebPageContainer::focusView(bool force) {
    QTimer::singleShot(0, this, [this, force, view = view_] {
        if (!view || view != view_ || !view->isVisible()) return;
        // The user is typing in a field such as the address or find field.
        if (!force && qobject_cast<QLineEdit*>(QApplication::focusWidget())) return;
        view->setFocus(Qt::OtherFocusReason);
    });
}

void WebPageContainer::resizeEvent(QResizeEvent*) {
    if (view_ && view_->parentWidget() == this) view_->setGeometry(rect());
    // The page follows the card's rounded bottom corners.
    const double radius = BrowserMetrics::cardCornerRadius - BrowserMetrics::cardBorder;
    const QPainterPath shape = QivUnevenRoundedRectangle{{0, 0, radius, radius}}.path(QRectF(rect()));
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void WebPageContainer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.contentBackground.color());
}

}  // namespace qiv
