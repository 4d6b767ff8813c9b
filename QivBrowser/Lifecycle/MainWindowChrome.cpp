#include "QivBrowser/Lifecycle/MainWindowChrome.h"

#include "QivBrowser/Lifecycle/WindowControlButton.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QWindowStateChangeEvent>
#include <QtWidgets/QWidget>

#include <cmath>

namespace qiv {
namespace {

std::size_t slot(WindowControlButton::Role role) {
    switch (role) {
        case WindowControlButton::Role::Close: return 0;
        case WindowControlButton::Role::Minimise: return 1;
        case WindowControlButton::Role::Maximise: return 2;
    }
    return 0;
}

}  // namespace

MainWindowChrome::MainWindowChrome(QObject* parent) : QObject(parent) {}

void MainWindowChrome::attach(QWidget* window) {
    if (window == nullptr || window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    window->installEventFilter(this);
    placeWindowButtons();
    // Once more after the window has laid itself out.
    QTimer::singleShot(0, this, [this] { placeWindowButtons(); });
}

bool MainWindowChrome::isMainWindowVisible() const {
    return window_ && window_->isVisible() && !window_->isMinimized();
}

void MainWindowChrome::placeWindowButtons() {
    if (!window_) return;
    placeWindowButtons(window_->devicePixelRatioF());
}

void MainWindowChrome::placeWindowButtons(qreal scale) {
    if (!window_) return;
    // In full screen the buttons stay where they are.
    if (window_->isFullScreen()) return;
    const auto buttons = window_->findChildren<WindowControlButton*>();
    for (WindowControlButton* button : buttons) {
        QWidget* parent = button->parentWidget();
        if (parent == nullptr) continue;
        const QPointF inWindow = wantedOrigin(centreX[slot(button->role())], QSizeF(button->size()));
        // Into the parent's coordinates, then onto the device pixel grid.
        const QPointF inParent = inWindow - QPointF(parent->mapTo(window_, QPoint(0, 0)));
        const QPointF snapped(snap(inParent.x(), scale), snap(inParent.y(), scale));
        if (button->exactOrigin() != snapped) button->setExactOrigin(snapped);
    }
}

qreal MainWindowChrome::snap(qreal value, qreal scale) {
    const qreal factor = scale > 1 ? scale : 1;
    return std::round(value * factor) / factor;
}

QPointF MainWindowChrome::wantedOrigin(qreal x, QSizeF size) {
    return {x - size.width() / 2, centreBelowTop - size.height() / 2};
}

bool MainWindowChrome::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::ActivationChange: placeWindowButtons(); break;
            case QEvent::WindowStateChange: {
                const auto* change = static_cast<QWindowStateChangeEvent*>(event);
                if ((change->oldState() & Qt::WindowFullScreen) && !window_->isFullScreen()) placeWindowButtons();
                break;
            }
            default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qiv
