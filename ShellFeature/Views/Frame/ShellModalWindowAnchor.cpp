#include "ShellFeature/Views/Frame/ShellModalWindowAnchor.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace qiv {

void ShellModalWindowAnchor::setWindow(QWidget* window) {
    window_ = window;
}

bool ShellModalWindowAnchor::isVisible() const {
    return window_ && window_->isVisible() && !window_->isMinimized();
}

bool ShellModalWindowAnchor::anotherWindowIsActive() const {
    QWidget* active = QApplication::activeWindow();
    return active && window_ && active != window_;
}

QObject* ShellModalWindowAnchor::focusedItem() const {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !window_ || focused == window_ || focused->window() != window_) return nullptr;
    return focused;
}

bool ShellModalWindowAnchor::contains(const QObject* item) const {
    const auto* widget = qobject_cast<const QWidget*>(item);
    return widget && window_ && widget->window() == window_;
}

void ShellModalWindowAnchor::focus(QObject* item) {
    if (!window_) return;
    if (auto* widget = qobject_cast<QWidget*>(item)) {
        widget->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focused = window_->focusWidget()) {
        focused->clearFocus();
    }
}

}  // namespace qiv
