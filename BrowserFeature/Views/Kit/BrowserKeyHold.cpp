#include "BrowserFeature/Views/Kit/BrowserKeyHold.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <utility>

namespace qiv {

namespace {

bool isQuitKey(const QKeySequence& keys) {
    return QKeySequence::keyBindings(QKeySequence::Quit).contains(keys);
}

}  // namespace

BrowserKeyHold::BrowserKeyHold(QWidget& layer, std::function<QWidget*()> focusTarget)
    : QObject(&layer), layer_(layer), focusTarget_(std::move(focusTarget)) {
    layer_.installEventFilter(this);
    // A card may take the keyboard before the layer shows: the widget it came
    // from is where the keyboard goes back to.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!holding_ && now && isInLayer(now) && old && !isInLayer(old) && old->window() == layer_.window())
            before_ = old;
    });
    follow();
}

BrowserKeyHold::~BrowserKeyHold() {
    if (holding_) qApp->removeEventFilter(this);
}

bool BrowserKeyHold::isInLayer(const QWidget* widget) const {
    return widget == &layer_ || layer_.isAncestorOf(widget);
}

void BrowserKeyHold::follow() {
    // Explicitly shown, and within a window on screen.
    const bool wanted = layer_.isVisible() && layer_.isEnabled();
    if (wanted == holding_) return;
    holding_ = wanted;
    if (holding_) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused->window() == layer_.window() && !isInLayer(focused)) before_ = focused;
        qApp->installEventFilter(this);
        takeKeyboard();
        return;
    }
    qApp->removeEventFilter(this);
    const QPointer<QWidget> before = std::exchange(before_, nullptr);
    if (!before || before->window() != layer_.window() || !before->isVisible() || !before->isEnabled()) return;
    // Only a keyboard left in the layer, or nowhere, goes back.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused == layer_.window() || isInLayer(focused)) before->setFocus(Qt::OtherFocusReason);
}

void BrowserKeyHold::keepKeyboard(QWidget& part) {
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == &part || part.isAncestorOf(focused))) layer_.setFocus(Qt::OtherFocusReason);
}

void BrowserKeyHold::takeKeyboard() {
    QWidget* focused = QApplication::focusWidget();
    if (focused && isInLayer(focused)) return;
    QWidget* target = focusTarget_ ? focusTarget_() : nullptr;
    (target ? target : &layer_)->setFocus(Qt::OtherFocusReason);
}

bool BrowserKeyHold::layerClaims(const QKeySequence& keys) const {
    for (const QShortcut* shortcut : layer_.findChildren<QShortcut*>()) {
        const auto* owner = qobject_cast<const QWidget*>(shortcut->parent());
        if (shortcut->isEnabled() && owner && owner->isVisible() && owner->isEnabled() &&
            shortcut->keys().contains(keys))
            return true;
    }
    return false;
}

bool BrowserKeyHold::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == &layer_) {
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::EnabledChange) follow();
        return false;
    }
    if (!holding_ || !watched->isWidgetType()) return false;
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::InputMethod)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != layer_.window()) return false;
    if (type == QEvent::ShortcutOverride) {
        // Asked of the focused widget and then of each parent in turn: the
        // layer's own keys pass at every step, as do the quit keys.
        const QKeySequence keys(static_cast<QKeyEvent*>(event)->keyCombination());
        if (isQuitKey(keys) || layerClaims(keys)) return false;
        // Claimed for the focused widget: no other shortcut of the window fires.
        event->accept();
        return true;
    }
    if (isInLayer(widget)) return false;
    if (type == QEvent::KeyPress) takeKeyboard();
    return true;
}

}  // namespace qiv
