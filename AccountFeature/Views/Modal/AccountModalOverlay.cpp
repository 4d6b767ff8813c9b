#include "AccountFeature/Views/Modal/AccountModalOverlay.h"

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountClosureModel.h"
#include "AccountFeature/Center/AccountDevicesModel.h"
#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/BlockingProgressOverlay.h"
#include "AccountFeature/Views/Modal/BindEmailModal.h"
#include "AccountFeature/Views/Modal/ChangePasswordModal.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Views/QivFade.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace qiv {

namespace {

using Kind = AccountModal::Kind;

AccountConfirmDialog::Content accountOverlayFinalContent(const AccountCenter& center) {
    const Date at = center.hooks().clock->now();
    return {.title = AccountStrings::a07Title(),
            .message = AccountStrings::a07Body(),
            .confirmTitle = center.closure().finalDeleteTitle(at),
            .destructive = true,
            .confirmEnabled = center.closure().finalDeleteCountdown(at) == 0};
}

// Starts `operation` on `part` as a task nobody keeps; it outlives the dialog.
template <class Part>
void accountOverlayRun(Part& part, QCoro::Task<void> (Part::*operation)()) {
    spawn([part = QPointer<Part>(&part), operation]() -> QCoro::Task<void> {
        if (part) co_await (part.data()->*operation)();
    });
}

}  // namespace

// ---- the final deletion dialog

AccountFinalDeleteDialog::AccountFinalDeleteDialog(AccountCenter& center, QWidget* parent)
    : AccountConfirmDialog(
          accountOverlayFinalContent(center), [&center] { center.dismissModal(); },
          [&center] { accountOverlayRun(center.closure(), &AccountClosureModel::deleteAccount); }, parent),
      center_(center) {
    ticker_ = new QTimer(this);
    ticker_->setInterval(tickMilliseconds);
    connect(ticker_, &QTimer::timeout, this, &AccountFinalDeleteDialog::refresh);
}

void AccountFinalDeleteDialog::refresh() {
    const AccountConfirmDialog::Content next = accountOverlayFinalContent(center_);
    setConfirmTitle(next.confirmTitle);
    setConfirmEnabled(next.confirmEnabled);
}

void AccountFinalDeleteDialog::showEvent(QShowEvent* event) {
    AccountConfirmDialog::showEvent(event);
    ticker_->start();
    refresh();
}

void AccountFinalDeleteDialog::hideEvent(QHideEvent* event) {
    ticker_->stop();
    AccountConfirmDialog::hideEvent(event);
}

// ---- the overlay

AccountModalOverlay::AccountModalOverlay(AccountCenter& center, QWidget* parent) : QWidget(parent), center_(center) {
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&center_.dialogs(), &AccountDialogModel::changed, this, &AccountModalOverlay::render);
    connect(&center_.closure(), &AccountClosureModel::changed, this, &AccountModalOverlay::render);
    render();
}

AccountModalOverlay* AccountModalOverlay::install(AccountCenter& center, QWidget& host) {
    auto* overlay = new AccountModalOverlay(center, &host);
    overlay->raise();
    overlay->show();
    return overlay;
}

AccountConfirmDialog* AccountModalOverlay::confirmDialog() const {
    return qobject_cast<AccountConfirmDialog*>(dialog_.data());
}

AccountFinalDeleteDialog* AccountModalOverlay::finalDeleteDialog() const {
    return qobject_cast<AccountFinalDeleteDialog*>(dialog_.data());
}

BindEmailModal* AccountModalOverlay::bindEmailModal() const {
    return qobject_cast<BindEmailModal*>(dialog_.data());
}

ChangePasswordModal* AccountModalOverlay::changePasswordModal() const {
    return qobject_cast<ChangePasswordModal*>(dialog_.data());
}

void AccountModalOverlay::render() {
    renderDialog();
    renderBlocking();
    const bool covering = isCovering();
    setAttribute(Qt::WA_TransparentForMouseEvents, !covering);
    if (covering) raise();
}

void AccountModalOverlay::renderDialog() {
    const std::optional<AccountModal>& wanted = center_.dialogs().state().modal;
    if (wanted == shown_ && (dialog_ || !wanted)) return;
    if (dialog_) {
        // The dialog goes at once (this may run inside one of its buttons'
        // clicks); a still of it fades where it was.
        QivFade::outStill(*dialog_, *this);
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    shown_ = wanted;
    if (!wanted) return;
    dialog_ = makeDialog(*wanted);
    dialog_->setGeometry(rect());
    dialog_->show();
    dialog_->raise();
}

void AccountModalOverlay::renderBlocking() {
    const std::optional<QString>& message = center_.closure().state().blockingMessage;
    if (!message) {
        if (blocking_) {
            blocking_->hide();
            blocking_->deleteLater();
            blocking_ = nullptr;
            // The dialog beneath takes the keyboard back.
            if (dialog_) dialog_->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (!blocking_) {
        blocking_ = new BlockingProgressOverlay(*message, this);
        blocking_->setGeometry(rect());
        blocking_->show();
        blocking_->setFocus(Qt::OtherFocusReason);
    } else {
        blocking_->setMessage(*message);
    }
    blocking_->raise();
    // A dialog opened beneath it must not take the keyboard from it.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != blocking_ && !blocking_->isAncestorOf(focused))) {
        blocking_->setFocus(Qt::OtherFocusReason);
    }
}

AccountConfirmDialog* AccountModalOverlay::makeConfirm(AccountConfirmDialog::Content content,
                                                       std::function<void()> onConfirm) {
    return new AccountConfirmDialog(
        std::move(content),
        [center = QPointer<AccountCenter>(&center_)] {
            if (center) center->dismissModal();
        },
        std::move(onConfirm), this);
}

QWidget* AccountModalOverlay::makeDialog(const AccountModal& modal) {
    AccountCenter& c = center_;
    switch (modal.kind) {
        case Kind::ConfirmKick: {
            const Device device = modal.device.value_or(Device{});
            return makeConfirm({.title = AccountStrings::a18Title(),
                                .message = AccountStrings::a18Body(),
                                .confirmTitle = AccountStrings::a18Confirm(),
                                .destructive = true},
                               [devices = QPointer<AccountDevicesModel>(&c.devices()), device] {
                                   spawn([devices, device]() -> QCoro::Task<void> {
                                       if (devices) co_await devices->kick(device);
                                   });
                               });
        }
        case Kind::BindEmail: return new BindEmailModal(c.binding(), c.hooks(), this);
        case Kind::ChangePassword: return new ChangePasswordModal(c.password(), this);
        case Kind::ConfirmLogout:
            return makeConfirm({.title = AccountStrings::a04Title(),
                                .message = AccountStrings::a04Body(),
                                .confirmTitle = AccountStrings::a04Confirm(),
                                .destructive = true},
                               [&c] { accountOverlayRun(c.closure(), &AccountClosureModel::logout); });
        case Kind::RequireBindEmail:
            return makeConfirm({.title = AccountStrings::a05Title(),
                                .message = AccountStrings::a05Body(),
                                .confirmTitle = AccountStrings::a05Confirm(),
                                .destructive = false},
                               [&c] { accountOverlayRun(c.closure(), &AccountClosureModel::bindFromRequirement); });
        case Kind::ConfirmDelete:
            return makeConfirm({.title = AccountStrings::a06Title(),
                                .message = AccountStrings::a06Body(),
                                .confirmTitle = AccountStrings::a06Confirm(),
                                .destructive = true},
                               [&c] { c.closure().continueDelete(); });
        case Kind::ConfirmDeleteFinal: return new AccountFinalDeleteDialog(c, this);
    }
    return nullptr;
}

bool AccountModalOverlay::event(QEvent* event) {
    // A key the dialog does not use must not fire a shortcut of the window beneath.
    if (event->type() == QEvent::ShortcutOverride && isCovering()) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool AccountModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
