#pragma once

#include "DesignKit/Views/QivModalCard.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qiv {

class PageKeys;
class SettingsButton;

// A settings dialog inside the main window: the modal scrim over the whole
// of its parent, which takes every click and closes nothing (a click on it
// does nothing at all), and centred on it a card of `width` (every settings
// modal is SettingsMetrics::modalWidth wide) on the card colour with radius
// 24, 28 points of padding and the float shadow, holding `blocks` top to
// bottom at its leading edge without spacing (each brings its own). Its
// owner shows it while its model says so and lets it leave() when that ends;
// it fades in when shown and out when it leaves. Takes the blocks. Shown, it takes the keyboard
// from the page beneath (its first text field, else its confirm button,
// else its first control), keeps Tab among its own controls, and gives the
// keyboard back to where it was when it hides or goes.
class SettingsModal : public QivModalCard {
    Q_OBJECT

public:
    SettingsModal(double width, const QList<QWidget*>& blocks, QWidget* parent);
    ~SettingsModal() override;

    // Goes at once (this may run inside one of its own buttons' clicks): it
    // hides, giving the keyboard back, and is deleted later, while a still of
    // it fades out over its parent.
    void leave();

    static constexpr int padding = 28;
    static constexpr double radius = 24;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QList<QWidget*> focusChain() const;
    void takeFocus();
    void giveFocusBack();

    QPointer<QWidget> returnFocus_;
};

// A modal's title (page title, primary) and an optional message under it
// (body, secondary, wrapping, never cut), 10 points apart.
class ModalHeader : public QWidget {
    Q_OBJECT

public:
    ModalHeader(const QString& title, const std::optional<QString>& message, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

private:
    QLabel* title_;
    QLabel* message_ = nullptr;
};

// A modal's two buttons, 22 points below what is above them, sharing the row
// in two equal halves 12 points apart: dismiss (secondary, filling) on the
// left, confirm (gradient) on the right, both 40 high with radius 12 in
// body medium. While shown, Escape runs `dismiss` and Return (or Enter) runs
// `confirm` while it is enabled, in its window whatever holds the keyboard;
// when a text field of the same dialog holds it, Return is that field's own,
// and a multi-line editor of the dialog takes it as a new line.
class ModalActions : public QWidget {
    Q_OBJECT

public:
    ModalActions(const QString& dismissTitle, const QString& confirmTitle, bool confirmEnabled,
                 std::function<void()> dismiss, std::function<void()> confirm, QWidget* parent = nullptr);

    void setConfirmEnabled(bool enabled);
    SettingsButton* dismissButton() const { return dismissButton_; }
    SettingsButton* confirmButton() const { return confirmButton_; }

    static constexpr int top = 22;
    static constexpr int spacing = 12;
    static constexpr double buttonHeight = 40;
    static constexpr double buttonRadius = 12;

private:
    void pressReturn();

    SettingsButton* dismissButton_;
    SettingsButton* confirmButton_;
    std::function<void()> dismiss_;
    std::function<void()> confirm_;
    PageKeys* keys_;
};

}  // namespace qiv
