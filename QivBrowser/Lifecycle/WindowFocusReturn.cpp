#include "QivBrowser/Lifecycle/WindowFocusReturn.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace qiv {

namespace {

// A window of its own on the desktop: not a menu, tooltip or splash, nor one the window manager does not manage.
bool focusReturnCounts(const QWidget& widget) {
    if (!widget.isWindow()) return false;
    const Qt::WindowType type = widget.windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    return !widget.windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

}  // namespace

WindowFocusReturn::WindowFocusReturn(QObject* parent) : QObject(parent) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

WindowFocusReturn::~WindowFocusReturn() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool WindowFocusReturn::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate) return false;
    if (!watched->isWidgetType()) return false;
    auto& widget = static_cast<QWidget&>(*watched);
    if (!focusReturnCounts(widget)) return false;
    if (type == QEvent::WindowActivate) {
        keyboardWindow_ = &widget;
        std::erase_if(activated_, [](const QPointer<QWidget>& window) { return !window; });
        const bool again = std::find(activated_.begin(), activated_.end(), &widget) != activated_.end();
        if (!again) activated_.emplace_back(&widget);
        // Sent before Qt settles the focus: a window activated again that lost
        // track of its own keeps the keyboard itself rather than giving it to
        // its first field.
        if (again && widget.windowType() == Qt::Window) {
            const QWidget* focus = widget.focusWidget();
            if (!focus || !focus->isVisible()) widget.setFocus(Qt::ActiveWindowFocusReason);
        }
    } else if (type == QEvent::Show) {
        windowShown(widget);
    } else {
        windowHidden(widget);
    }
    return false;
}

void WindowFocusReturn::windowShown(QWidget& window) {
    std::erase_if(opened_, [](const Opened& opened) { return !opened.window || !opened.returnWindow; });
    if (std::any_of(opened_.begin(), opened_.end(), [&](const Opened& opened) { return opened.window == &window; }))
        return;
    QWidget* active = QApplication::activeWindow();
    if (!active || active == &window) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != active) focus = nullptr;
    opened_.push_back({&window, active, focus});
}

void WindowFocusReturn::windowHidden(QWidget& window) {
    const auto found =
        std::find_if(opened_.begin(), opened_.end(), [&](const Opened& opened) { return opened.window == &window; });
    if (found == opened_.end()) return;
    const Opened opened = *found;
    opened_.erase(found);
    // Only a window that had the keyboard hands it back, and only while the
    // application has it: a window closed from the window manager or a task
    // bar while another program is in front leaves that program the keyboard.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
    QWidget* active = QApplication::activeWindow();
    // Qt may have let the window go as the active one just before it hides.
    const bool hadKeyboard = active == &window || (!active && keyboardWindow_ == &window);
    if (!hadKeyboard && active != opened.returnWindow) return;
    // Once the window is gone: a window manager may hand the keyboard on first, and Qt acts on that.
    QTimer::singleShot(0, this, [opened] { giveBack(opened); });
}

void WindowFocusReturn::giveBack(const Opened& opened) {
    QWidget* window = opened.returnWindow;
    if (!window || !window->isVisible() || window->isMinimized()) return;
    QWidget* active = QApplication::activeWindow();
    if (active && active != window) return;
    QWidget* focus = opened.returnFocus;
    if (focus && focus->isVisible() && focus->isEnabled() && window->isAncestorOf(focus)) {
        focus->setFocus(Qt::ActiveWindowFocusReason);
    } else if (!window->focusWidget()) {
        // Nothing had it: the window itself, whose shortcuts still work, rather than its first field.
        window->setFocus(Qt::ActiveWindowFocusReason);
    }
    if (active == window) return;
    window->raise();
    window->activateWindow();
}

}  // namespace qiv
