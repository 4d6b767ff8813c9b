#include "DesignKit/Views/PageKeys.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <utility>

namespace qiv {

PageKeys::PageKeys(QWidget& page) : QObject(&page), page_(page) {
    page_.installEventFilter(this);
    follow();
}

PageKeys::~PageKeys() {
    if (claiming_) qApp->removeEventFilter(this);
}

void PageKeys::add(const QKeySequence& keys, std::function<void()> handler) {
    keys_.push_back(Key{keys, std::move(handler)});
}

void PageKeys::follow() {
    const bool wanted = page_.isVisible();
    if (wanted == claiming_) return;
    claiming_ = wanted;
    if (claiming_)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

const PageKeys::Key* PageKeys::match(const QKeyEvent& event) const {
    // The keypad's flag is not part of the chord: Ctrl with a keypad key is the same key.
    const QKeySequence pressed(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
    for (const Key& key : keys_)
        if (key.keys == pressed) return &key;
    return nullptr;
}

bool PageKeys::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == &page_) {
        if (type == QEvent::Show || type == QEvent::Hide) follow();
        return false;
    }
    if (!claiming_ || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    if (static_cast<QWidget*>(watched)->window() != page_.window()) return false;
    const Key* key = match(*static_cast<QKeyEvent*>(event));
    if (!key) return false;
    // Claimed for the focused widget: the shortcut map never sees the key,
    // which comes back as a key press.
    event->accept();
    if (type == QEvent::KeyPress && key->handler) {
        // A copy: the handler may take the page, and these keys, away.
        const std::function<void()> handler = key->handler;
        handler();
    }
    return true;
}

}  // namespace qiv
