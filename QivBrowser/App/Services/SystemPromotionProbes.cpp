#include "QivBrowser/App/Services/SystemPromotionProbes.h"

#include "BrowserFeature/Views/Toolbar/BrowserTextInputState.h"
#include "DesignKit/Views/QivModalLayer.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include <algorithm>

namespace qiv {
namespace {

bool isEditable(const QWidget& field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(&field)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(&field)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&field)) return !plain->isReadOnly();
    return false;
}

QString textOf(const QWidget& field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(&field)) return line->text();
    if (const auto* text = qobject_cast<const QTextEdit*>(&field)) return text->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&field)) return plain->toPlainText();
    return {};
}

// The field a key or an input method reaches: a text editor's events go to its viewport.
QWidget* typedField(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return nullptr;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
        return widget;
    }
    QWidget* parent = widget->parentWidget();
    if (parent && (qobject_cast<QTextEdit*>(parent) || qobject_cast<QPlainTextEdit*>(parent))) return parent;
    return nullptr;
}

}  // namespace

SystemPromotionProbes::SystemPromotionProbes(const Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

bool SystemPromotionProbes::isApplicationActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool SystemPromotionProbes::isUserTyping() const {
    return isTyping(QApplication::focusWidget(), typedInto_);
}

bool SystemPromotionProbes::isTyping(const QWidget* focus, const QObject* typedInto) {
    if (const auto* line = qobject_cast<const QLineEdit*>(focus); line && line->text().isEmpty()) {
        return !line->isReadOnly() && line == typedInto;
    }
    return BrowserTextInputState::isTyping(focus);
}

bool SystemPromotionProbes::showsModalLayer() const {
    return QivModalLayer::anyShown();
}

void SystemPromotionProbes::forgetGone() const {
    std::erase_if(typed_, [](const Typed& typed) {
        const QWidget* field = typed.field;
        if (!field || !field->isVisible() || !isEditable(*field)) return true;
        const QString text = textOf(*field);
        // Emptied, or the program put its own text in (the address bar after a page loads).
        return text.isEmpty() || (typed.edited && *typed.edited != text);
    });
}

bool SystemPromotionProbes::holdsUnsentText() const {
    forgetGone();
    return !typed_.empty();
}

std::optional<Nanoseconds> SystemPromotionProbes::sinceLastInput() const {
    if (!lastInputAt_) return std::nullopt;
    return clock_.uptime() - *lastInputAt_;
}

std::optional<Nanoseconds> SystemPromotionProbes::sinceLayerGone() const {
    if (!layerGoneAt_) return std::nullopt;
    return clock_.uptime() - *layerGoneAt_;
}

void SystemPromotionProbes::noteLayerGone() {
    layerGoneAt_ = clock_.uptime();
}

void SystemPromotionProbes::noteTyped(QWidget* field, bool sent) {
    const auto found = std::find_if(typed_.begin(), typed_.end(), [field](const Typed& t) { return t.field == field; });
    if (sent) {
        if (found != typed_.end()) typed_.erase(found);
        return;
    }
    if (found != typed_.end()) return;
    Typed typed{field, std::nullopt};
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        typed.edited = line->text();
        connect(line, &QLineEdit::textEdited, this, &SystemPromotionProbes::noteEdited, Qt::UniqueConnection);
    }
    typed_.push_back(std::move(typed));
}

void SystemPromotionProbes::noteEdited(const QString& text) {
    for (Typed& typed : typed_) {
        if (typed.field == sender()) typed.edited = text;
    }
}

bool SystemPromotionProbes::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod: {
            lastInputAt_ = clock_.uptime();
            // Pinyin being composed leaves the field empty until a candidate is chosen.
            if (qobject_cast<QLineEdit*>(watched)) typedInto_ = watched;
            if (QWidget* field = typedField(watched)) {
                const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
                // Enter sends a single-line field; in a text editor it is a new line.
                const bool sent = key && qobject_cast<QLineEdit*>(field) &&
                                  (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
                // Only what writes: moving the caret or a shortcut leaves a field as it was.
                const bool writes = key && ((!key->text().isEmpty() && key->text().front().isPrint()) ||
                                            key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete);
                if (sent || writes || event->type() == QEvent::InputMethod) {
                    noteTyped(field, sent);
                }
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin: lastInputAt_ = clock_.uptime(); break;
        case QEvent::Show:
        case QEvent::Hide:
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && QivModalLayer::isLayer(*widget)) {
                // A shown widget deleted is hidden without a word.
                if (event->type() == QEvent::Show) {
                    connect(widget, &QObject::destroyed, this, &SystemPromotionProbes::noteLayerGone,
                            Qt::UniqueConnection);
                } else {
                    disconnect(widget, &QObject::destroyed, this, &SystemPromotionProbes::noteLayerGone);
                    noteLayerGone();
                }
            }
            break;
        case QEvent::FocusOut:
            if (watched == typedInto_) typedInto_ = nullptr;
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qiv
