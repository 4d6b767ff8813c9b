#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"

#include "DesignKit/Views/TextCompositionObserver.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFrame>

#include <utility>

namespace qiv {

namespace {

// The line edit's own inset before its text.
constexpr int textInset = 2;

QFont fontOf(double size, QivFontWeight weight) {
    QFont font;
    font.setPixelSize(qRound(size));
    font.setWeight(toQFontWeight(weight));
    return font;
}

// Focus that comes and goes with the window, or with a menu of the field, is
// not a start or an end of editing.
bool editingMoves(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

BrowserTextField::BrowserTextField(const QString& accessibilityLabel, int focusSerial, QWidget* parent)
    : QLineEdit(parent), lastFocusSerial_(focusSerial) {
    setFrame(false);
    setAutoFillBackground(false);
    setAccessibleName(accessibilityLabel);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    composition_ = new TextCompositionObserver(
        *this, {[this] { return composing_; }, [this](bool composing) { composing_ = composing; }}, this);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (actions_.onChange) actions_.onChange(text);
    });
    setLook(look_);
}

BrowserTextField::~BrowserTextField() {
    // The line edit's own teardown still sends the field a focus-out; the
    // observer must not answer it into this half-destroyed object.
    delete composition_;
}

void BrowserTextField::setLook(const Look& look) {
    look_ = look;
    setFont(fontOf(look.fontSize, look.weight));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, look.textColour.color());
    setPalette(colours);
    update();
}

void BrowserTextField::setPlaceholder(const QString& placeholder) {
    if (placeholder_ == placeholder) return;
    placeholder_ = placeholder;
    setAccessibleDescription(placeholder);
    update();
}

QFont BrowserTextField::placeholderFont() const {
    return fontOf(look_.fontSize, QivFontWeight::Regular);
}

void BrowserTextField::showText(const QString& text) {
    if (this->text() != text) setText(text);
}

void BrowserTextField::setFocusSerial(int serial) {
    if (serial == 0) {
        lastFocusSerial_ = 0;
        focusAsked_ = false;
        return;
    }
    if (std::exchange(lastFocusSerial_, serial) == serial) return;
    focusAsked_ = true;
    // After the host's update has finished, unless the host takes it first
    // (takeAskedFocus); a field not on screen lets the serial pass.
    QTimer::singleShot(0, this, [this] {
        if (!std::exchange(focusAsked_, false) || !isVisible()) return;
        takeFocusAndSelectAll();
    });
}

bool BrowserTextField::takeAskedFocus() {
    if (!focusAsked_ || !isVisible()) return false;
    focusAsked_ = false;
    takeFocusAndSelectAll();
    return true;
}

void BrowserTextField::takeFocusAndSelectAll() {
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

bool BrowserTextField::event(QEvent* event) {
    // Tab would move the focus before keyPressEvent saw it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plainTab = key->key() == Qt::Key_Tab &&
                              !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // While composing, Tab belongs to the input method: it neither
        // completes nor takes the focus away from the half-typed text.
        if (plainTab && (composing_ || (actions_.onTab && actions_.onTab()))) {
            key->accept();
            return true;
        }
    }
    // Return belongs to the field, not to a shortcut of the window around it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!composing_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            key->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void BrowserTextField::keyPressEvent(QKeyEvent* event) {
    if (composing_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    // A command without a callback, or one the callback did not use, falls
    // through to what a line edit does with the key.
    const auto ask = [](const std::function<bool()>& callback) { return callback && callback(); };
    const auto move = [&](int step) { return actions_.onMove && actions_.onMove(step); };
    bool used = false;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (actions_.onSubmit) {
                actions_.onSubmit({modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::AltModifier)});
            }
            used = true;
            break;
        case Qt::Key_Up: used = plain && move(-1); break;
        case Qt::Key_Down: used = plain && move(1); break;
        case Qt::Key_Escape: used = plain && ask(actions_.onEscape); break;
        case Qt::Key_Delete: used = plain && ask(actions_.onDeleteForward); break;
        default: break;
    }
    if (used) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void BrowserTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (editingMoves(event->reason()) && actions_.onFocusChange) actions_.onFocusChange(true);
    if (event->reason() == Qt::MouseFocusReason && actions_.onClickFocus) actions_.onClickFocus();
}

void BrowserTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (editingMoves(event->reason()) && actions_.onFocusChange) actions_.onFocusChange(false);
}

void BrowserTextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || placeholder_.isEmpty() || composing_) return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins())
                               .adjusted(textInset, 0, -textInset, 0);
    QPainter painter(this);
    painter.setFont(placeholderFont());
    painter.setPen(look_.placeholderColour.color());
    const QString shown = painter.fontMetrics().elidedText(placeholder_, Qt::ElideRight, contents.width());
    painter.drawText(contents, int(Qt::AlignLeft | Qt::AlignVCenter), shown);
}

}  // namespace qiv
