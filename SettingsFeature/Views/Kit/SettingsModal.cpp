#include "SettingsFeature/Views/Kit/SettingsModal.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/PageKeys.h"
#include "DesignKit/Views/QivFade.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <utility>

namespace qiv {

namespace {

constexpr int modalHeaderSpacing = 10;

QWidget* settingsModalContent(const QList<QWidget*>& blocks) {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QWidget* block : blocks) stack->addWidget(block);
    return content;
}

QivModalCardStyle settingsModalStyle() {
    return {QivColors::Background::card, SettingsModal::radius, SettingsModal::padding, QivShadows::float_(), {}, 0};
}

}  // namespace

SettingsModal::SettingsModal(double width, const QList<QWidget*>& blocks, QWidget* parent)
    : QivModalCard(width, settingsModalStyle(), [] {}, settingsModalContent(blocks), parent) {
    setObjectName(QStringLiteral("settingsModal"));
    // Holds the keyboard itself when it has no control that takes it.
    setFocusPolicy(Qt::StrongFocus);
    QivFade::in(*this);
}

SettingsModal::~SettingsModal() {
    if (isVisible()) giveFocusBack();
}

void SettingsModal::leave() {
    if (QWidget* over = parentWidget()) QivFade::outStill(*this, *over);
    hide();
    deleteLater();
}

void SettingsModal::showEvent(QShowEvent* event) {
    QivModalCard::showEvent(event);
    takeFocus();
}

void SettingsModal::hideEvent(QHideEvent* event) {
    giveFocusBack();
    QivModalCard::hideEvent(event);
}

QList<QWidget*> SettingsModal::focusChain() const {
    QList<QWidget*> chain;
    // In the order of the focus chain, which is the order the blocks were built in.
    const QWidget* start = this;
    QWidget* step = nextInFocusChain();
    for (int guard = 0; guard < 10000 && step != start; ++guard, step = step->nextInFocusChain()) {
        if (isAncestorOf(step) && step->isVisibleTo(this) && step->isEnabled() &&
            (step->focusPolicy() & Qt::TabFocus) && !step->focusProxy()) {
            chain.push_back(step);
        }
    }
    return chain;
}

void SettingsModal::takeFocus() {
    QWidget* focused = window()->focusWidget();
    if (focused && (focused == this || isAncestorOf(focused))) return;
    if (focused && !returnFocus_) returnFocus_ = focused;
    const QList<QWidget*> chain = focusChain();
    QWidget* target = nullptr;
    for (QWidget* control : chain) {
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)) {
            target = control;
            break;
        }
    }
    if (!target) {
        if (auto* actions = findChild<ModalActions*>(); actions && chain.contains(actions->confirmButton())) {
            target = actions->confirmButton();
        }
    }
    if (!target && !chain.isEmpty()) target = chain.first();
    (target ? target : this)->setFocus(Qt::OtherFocusReason);
}

void SettingsModal::giveFocusBack() {
    const QPointer<QWidget> back = std::exchange(returnFocus_, nullptr);
    QWidget* focused = window()->focusWidget();
    // Only while the keyboard is still the dialog's: whatever took it since keeps it.
    if (focused && focused != this && !isAncestorOf(focused)) return;
    if (focused) focused->clearFocus();
    if (back && back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
}

bool SettingsModal::focusNextPrevChild(bool next) {
    // Round the dialog's own controls, never out to the page beneath.
    const QList<QWidget*> chain = focusChain();
    if (chain.isEmpty()) return true;
    const int at = int(chain.indexOf(window()->focusWidget()));
    qsizetype index = 0;
    if (at >= 0) {
        index = (at + (next ? 1 : -1) + chain.size()) % chain.size();
    } else if (!next) {
        index = chain.size() - 1;
    }
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

ModalHeader::ModalHeader(const QString& title, const std::optional<QString>& message, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(modalHeaderSpacing);
    title_ = makeSettingsLabel(title, QivTypography::pageTitle, QivColors::Text::primary, this, true);
    stack->addWidget(title_);
    if (message) {
        message_ = makeSettingsLabel(*message, QivTypography::body, QivColors::Text::secondary, this, true);
        stack->addWidget(message_);
    }
}

ModalActions::ModalActions(const QString& dismissTitle, const QString& confirmTitle, bool confirmEnabled,
                           std::function<void()> dismiss, std::function<void()> confirm, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)), confirm_(std::move(confirm)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, top, 0, 0);
    row->setSpacing(spacing);
    dismissButton_ = new SettingsButton(
        dismissTitle, SettingsButtonStyle::secondary(buttonHeight, buttonRadius, QivTypography::bodyMedium, true),
        this);
    confirmButton_ = new SettingsButton(
        confirmTitle, SettingsButtonStyle::gradient(buttonHeight, buttonRadius, QivTypography::bodyMedium), this);
    row->addWidget(dismissButton_, 1);
    row->addWidget(confirmButton_, 1);
    confirmButton_->setEnabled(confirmEnabled);
    // Copies: an action may take the dialog, and these buttons, away.
    connect(dismissButton_, &QAbstractButton::clicked, this, [this] {
        const auto dismiss = dismiss_;
        if (dismiss) dismiss();
    });
    connect(confirmButton_, &QAbstractButton::clicked, this, [this] {
        const auto confirm = confirm_;
        if (confirm) confirm();
    });
    keys_ = new PageKeys(*this);
    keys_->add(QKeySequence(Qt::Key_Escape), [this] {
        const auto dismiss = dismiss_;
        if (dismiss) dismiss();
    });
    keys_->add(QKeySequence(Qt::Key_Return), [this] { pressReturn(); });
    keys_->add(QKeySequence(Qt::Key_Enter), [this] { pressReturn(); });
}

void ModalActions::setConfirmEnabled(bool enabled) {
    confirmButton_->setEnabled(enabled);
}

void ModalActions::pressReturn() {
    // A text field of this dialog answers its own Return.
    QWidget* dialog = window() == this ? this : parentWidget();
    while (dialog && !qobject_cast<QivModalCard*>(dialog)) dialog = dialog->parentWidget();
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()); field && dialog &&
                                                                            dialog->isAncestorOf(field)) {
        Q_EMIT field->returnPressed();
        return;
    }
    // A multi-line editor of this dialog takes Return as a new line.
    if (auto* editor = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
        editor && dialog && dialog->isAncestorOf(editor) && !editor->isReadOnly()) {
        editor->textCursor().insertBlock();
        editor->ensureCursorVisible();
        return;
    }
    if (!confirmButton_->isEnabled()) return;
    const auto confirm = confirm_;
    if (confirm) confirm();
}

}  // namespace qiv
