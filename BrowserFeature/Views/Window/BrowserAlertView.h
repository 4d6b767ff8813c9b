#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace qiv {

class BrowserDialogButton;

// The content of the browser window's alerts: a title, a message and two
// buttons, the action (Return presses it) and "取消" (Escape presses it).
// Decides nothing: each button calls its function once per press. Meant for a
// BrowserModalContainer of `width`; the palette must outlive it.
class BrowserAlertView : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString message;
        QString action;

        bool operator==(const Texts&) const = default;
    };

    static constexpr double width = 400;

    BrowserAlertView(const Texts& texts, std::function<void()> act, std::function<void()> cancel,
                     const BrowserPalette& palette, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    BrowserDialogButton* actionButton() const { return action_; }
    BrowserDialogButton* cancelButton() const { return cancel_; }

private:
    QLabel* title_;
    QLabel* message_;
    BrowserDialogButton* action_;
    BrowserDialogButton* cancel_;
};

}  // namespace qiv
