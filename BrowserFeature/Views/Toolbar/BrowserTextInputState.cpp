#include "BrowserFeature/Views/Toolbar/BrowserTextInputState.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace qiv {

namespace {

// The web engine's view keeps the keyboard in a child it names as its focus
// proxy; the view is found by class name so the views need no web engine.
const QWidget* webViewOf(const QWidget* widget) {
    if (widget->inherits("QWebEngineView")) return widget;
    const QWidget* parent = widget->parentWidget();
    if (parent && parent->inherits("QWebEngineView") && parent->focusProxy() == widget) return parent;
    return nullptr;
}

}  // namespace

bool BrowserTextInputState::isEditingWebContent(const QWidget* focus) {
    if (!focus) return false;
    const QWidget* view = webViewOf(focus);
    if (!view) return false;
    const QWidget* keyboard = view->focusProxy() ? view->focusProxy() : view;
    return keyboard->inputMethodQuery(Qt::ImEnabled).toBool();
}

bool BrowserTextInputState::isTyping(const QWidget* focus) {
    if (!focus) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return !plain->isReadOnly();
    return isEditingWebContent(focus);
}

}  // namespace qiv
