#pragma once

#include "AccountFeature/Views/Kit/AccountModalContainer.h"

#include <QtCore/QString>

#include <functional>

class QLabel;

namespace qiv {

class AccountButton;

// A confirmation over an account screen: title, message and two buttons that
// share the row, "取消" and the confirm button (the danger style for a
// destructive action, else the primary one), both 42 high, on a card 420 wide.
// Cancel, Escape and a click on the scrim run `onCancel`; the confirm button
// and Return run `onConfirm` while it is enabled. It never closes itself: its
// owner decides. Main thread.
class AccountConfirmDialog : public AccountModalContainer {
    Q_OBJECT

public:
    struct Content {
        QString title;
        QString message;
        QString confirmTitle;
        bool destructive = false;
        bool confirmEnabled = true;
        bool operator==(const Content&) const = default;
    };

    static constexpr int padding = 24;
    static constexpr int spacing = 12;
    static constexpr int buttonRowExtraSpace = 8;

    AccountConfirmDialog(Content content, std::function<void()> onCancel, std::function<void()> onConfirm,
                         QWidget* parent = nullptr);

    const Content& dialogContent() const { return content_; }
    // The title and the enabled state may follow a countdown; the kind stays.
    void setConfirmTitle(const QString& title);
    void setConfirmEnabled(bool enabled);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    AccountButton* cancelButton() const { return cancel_; }
    AccountButton* confirmButton() const { return confirm_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cancel();
    void confirm();

    Content content_;
    std::function<void()> onCancel_;
    std::function<void()> onConfirm_;
    QLabel* title_;
    QLabel* message_;
    AccountButton* cancel_;
    AccountButton* confirm_;
};

}  // namespace qiv
