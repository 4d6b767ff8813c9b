#pragma once

#include "AccountFeature/Center/AccountModal.h"
#include "AccountFeature/Views/Kit/AccountConfirmDialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

class QTimer;

namespace qiv {

class AccountCenter;
class AccountClosureModel;
class BindEmailModal;
class BlockingProgressOverlay;
class ChangePasswordModal;

// The confirmation before the account is deleted for good: its button reads
// "确认删除（3）" and stays disabled until the closure's wait has passed, then
// reads "确认删除". It reads the countdown every half second while shown, at
// the centre's clock. The centre must outlive it. Main thread.
class AccountFinalDeleteDialog : public AccountConfirmDialog {
    Q_OBJECT

public:
    static constexpr int tickMilliseconds = 500;

    AccountFinalDeleteDialog(AccountCenter& center, QWidget* parent = nullptr);

    // Reads the countdown at the centre's current time (what each tick does).
    void refresh();
    QTimer* ticker() const { return ticker_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AccountCenter& center_;
    QTimer* ticker_;
};

// The layer over the account pages that draws the account centre's one
// dialog and, above it, the blocking progress of a logout or deletion. It
// keeps nothing of its own: it follows the centre's dialog and the closure's
// blocking text.
// A dialog fades in and out over 0.15 s; while anything is drawn nothing
// beneath takes a click, a wheel turn or a key (window shortcuts included).
// With nothing to draw it lets every click through. It covers its parent and
// follows its size. Buttons run model operations, the asynchronous ones as
// tasks it does not keep; no confirm button closes its dialog itself. The
// centre must outlive the overlay. Main thread.
class AccountModalOverlay : public QWidget {
    Q_OBJECT

public:
    explicit AccountModalOverlay(AccountCenter& center, QWidget* parent = nullptr);

    // An overlay over the whole of `host`, on top of its other children.
    static AccountModalOverlay* install(AccountCenter& center, QWidget& host);

    AccountCenter& center() const { return center_; }
    // The dialog drawn now and the centre's dialog it shows; none without one.
    const std::optional<AccountModal>& shownModal() const { return shown_; }
    QWidget* dialog() const { return dialog_; }
    // The dialog as its kind; null when another or none is shown.
    AccountConfirmDialog* confirmDialog() const;
    AccountFinalDeleteDialog* finalDeleteDialog() const;
    BindEmailModal* bindEmailModal() const;
    ChangePasswordModal* changePasswordModal() const;
    BlockingProgressOverlay* blockingOverlay() const { return blocking_; }
    // Something is drawn and takes the input.
    bool isCovering() const { return dialog_ || blocking_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void renderDialog();
    void renderBlocking();
    QWidget* makeDialog(const AccountModal& modal);
    AccountConfirmDialog* makeConfirm(AccountConfirmDialog::Content content, std::function<void()> onConfirm);

    AccountCenter& center_;
    std::optional<AccountModal> shown_;
    QPointer<QWidget> dialog_;
    QPointer<BlockingProgressOverlay> blocking_;
};

}  // namespace qiv
