#pragma once

#include "CoreKit/BoundedText.h"
#include "DesignKit/Views/QivBreakingLabel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qiv {

// A page's alert, confirm or prompt box, shown inside its own tab: a child of
// the tab's web view that covers the page (which cannot take input while its
// script waits) and leaves the rest of the window, and the application, free.
// It answers once: a button, Return or Escape, or as cancelled once the user
// can no longer answer it: it goes away with its tab (the view is hidden by a
// tab switch, by closing or minimising its window, or deleted), or another
// of our windows becomes the one in use. What the page wrote is shown as
// plain text.
class WebPageDialog final : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        Alert,
        Confirm,
        Prompt,
    };

    // The most of a page's message a box shows, and of a prompt's default
    // text, in UTF-16 units; the rest is cut with an ellipsis, at the end of
    // a character (a character longer than the whole bound keeps what fits).
    // A glyph drawn from a colour font (an emoji) costs some hundred times a
    // letter to shape and to draw: the message keeps what one layout of it
    // affords, and the line field, which draws its whole text at each blink
    // of its cursor, holds few.
    static constexpr qsizetype maxShown = 2000;
    static constexpr qsizetype maxShownEmoji = 400;
    static constexpr qsizetype maxFieldShown = 200;
    static constexpr qsizetype maxFieldEmoji = 8;
    static constexpr TextBound messageBound{
        .characters = maxShown, .units = maxShown, .unitsPerCharacter = maxShown, .pictographs = maxShownEmoji};
    static constexpr TextBound fieldBound{.characters = maxFieldShown,
                                          .units = maxFieldShown,
                                          .unitsPerCharacter = maxFieldShown,
                                          .pictographs = maxFieldEmoji};
    static QString shownText(const QString& text, const TextBound& bound = messageBound);

    // Whether the user can see and answer a box over `view` now: the view is
    // shown, its window neither minimised nor hidden, and the one of ours in
    // use, or, while none of ours is (the user is in another program), the
    // one of ours that was in use last.
    static bool canWaitOver(const QWidget* view);
    // Starts following which window of ours is in use, for canWaitOver(); the
    // first call of canWaitOver() starts it too.
    static void followWindowsInUse();

    WebPageDialog(Kind kind, const QString& title, const QString& message, const QString& fieldText, QWidget* view);

    // Shows the box over the view and gives it the keyboard.
    void open();
    // Answers as cancelled, if not answered yet.
    void dismiss();

    bool isAnswered() const { return answered_; }
    QLabel* titleLabel() const { return title_; }
    // Shaped once, and broken into lines again only at a new width.
    QivBreakingLabel* messageLabel() const { return message_; }
    // None for an alert or a confirm box.
    QLineEdit* field() const { return field_; }
    QPushButton* acceptButton() const { return accept_; }
    // None for an alert.
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* card() const { return card_; }

Q_SIGNALS:
    // Once, with the answer and, for an accepted prompt, the text typed.
    void answered(bool accepted, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void answer(bool accepted, bool byUser);
    void answerIfOutOfReach();
    void place();
    void takeKeyboard();

    Kind kind_;
    QWidget* card_;
    QLabel* title_;
    QivBreakingLabel* message_;
    QLineEdit* field_ = nullptr;
    QPushButton* accept_;
    QPushButton* cancel_ = nullptr;
    // A prompt's default as the page gave it: an untouched field answers it
    // whole, however much of it the field shows.
    QString fieldDefault_;
    bool answered_ = false;
};

}  // namespace qiv
