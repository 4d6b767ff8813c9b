#include "BrowserFeature/WebEngine/QivWebView.h"

#include <QtGui/QKeyEvent>

namespace qiv {

QivWebView::QivWebView(QWidget* parent) : QWebEngineView(parent) {}

std::optional<BrowserFindCommand> QivWebView::findCommand(int key, Qt::KeyboardModifiers modifiers) {
    const auto mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_F && mods == Qt::ControlModifier) return BrowserFindCommand::Show;
    if (key == Qt::Key_G && mods == Qt::ControlModifier) return BrowserFindCommand::Next;
    if (key == Qt::Key_G && mods == (Qt::ControlModifier | Qt::ShiftModifier)) return BrowserFindCommand::Previous;
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) return BrowserFindCommand::Hide;
    return std::nullopt;
}

bool QivWebView::event(QEvent* event) {
    // The engine makes (and may replace) its render widget as a child.
    if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildAdded) watchFocusProxy();
    return QWebEngineView::event(event);
}

void QivWebView::watchFocusProxy() {
    QWidget* proxy = focusProxy();
    if (!proxy || proxy == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = proxy;
    proxy->installEventFilter(this);
}

bool QivWebView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_) return QWebEngineView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (onUserInput) onUserInput(UserInput::Press);
        break;
    case QEvent::MouseButtonRelease:
        if (onUserInput) onUserInput(UserInput::Release);
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && onUserInput) onUserInput(UserInput::Key);
        if (const auto command = findCommand(key->key(), key->modifiers()); command && onFindCommand) {
            onFindCommand(*command);
            // Escape still reaches the page (it closes the page's own pop-ups).
            return *command != BrowserFindCommand::Hide;
        }
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

}  // namespace qiv
