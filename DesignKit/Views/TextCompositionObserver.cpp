#include "DesignKit/Views/TextCompositionObserver.h"

#include <QtCore/QTimer>
#include <QtGui/QInputMethodEvent>
#include <QtWidgets/QLineEdit>

namespace qiv {

TextCompositionObserver::TextCompositionObserver(QLineEdit& field, Binding binding, QObject* parent)
    : QObject(parent), field_(&field), watched_(&field), binding_(std::move(binding)) {
    field.installEventFilter(this);
}

TextCompositionObserver::~TextCompositionObserver() {
    if (field_) field_->removeEventFilter(this);
}

void TextCompositionObserver::setBinding(Binding binding) { binding_ = std::move(binding); }

bool TextCompositionObserver::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_) return false;
    switch (event->type()) {
    case QEvent::InputMethod: {
        preedit_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        report(preedit_);
        // The input method may still change its mind within this turn (a
        // commit followed by a new preedit, or the field let go); look again
        // once it is over.
        QTimer::singleShot(0, this, [this] {
            if (field_) report(preedit_);
        });
        break;
    }
    case QEvent::FocusOut:
        preedit_ = false;
        report(false);
        break;
    default:
        break;
    }
    return false;
}

void TextCompositionObserver::report(bool composing) {
    if (!binding_.get || !binding_.set) return;
    if (binding_.get() != composing) binding_.set(composing);
}

}  // namespace qiv
