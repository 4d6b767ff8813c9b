#include "AccountFeature/Center/AccountCenter.h"

#include "AccountFeature/Center/AccountChannelModel.h"
#include "AccountFeature/Center/AccountClosureModel.h"
#include "AccountFeature/Center/AccountDevicesModel.h"
#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Center/EmailBindingForm.h"
#include "AccountFeature/Center/PasswordChangeForm.h"
#include "CoreKit/Async/Clock.h"

#include <QtCore/QPointer>

namespace qiv {

AccountCenter::AccountCenter(AccountSession& session, QObject* parent) : QObject(parent), session_(session) {
    const Clock* clock = session_.services().clock;
    hooks_.clock = clock ? clock : &systemClock_;
    dialogs_ = new AccountDialogModel(this);
    // The dialog of the account before goes first, then each part empties itself.
    followAccountSwitch(session_, *this, [this] { dialogs_->close(); });
    channel_ = new AccountChannelModel(session_, this);
    binding_ = new EmailBindingForm(session_, *dialogs_, hooks_, this);
    password_ = new PasswordChangeForm(session_, *dialogs_, hooks_, this);
    devices_ = new AccountDevicesModel(session_, *dialogs_, hooks_, this);
    closure_ = new AccountClosureModel(session_, *dialogs_, *binding_, hooks_, this);
}

AccountCenter::~AccountCenter() {
    // The closure and the devices refer to the forms and the dialogs: they go first.
    delete closure_;
    delete devices_;
    delete password_;
    delete binding_;
    delete channel_;
    delete dialogs_;
}

QCoro::Task<void> AccountCenter::appear() {
    const QPointer<AccountCenter> self(this);
    co_await session_.refreshProfile();
    if (!self) co_return;
    co_await closure_->settlePendingDeletion();
}

void AccountCenter::dismissModal() {
    // The forms empty their secrets as their dialog goes.
    dialogs_->close();
}

void AccountCenter::loginOtherAccount() {
    hooks_.openSwitchAccount(session_);
}

}  // namespace qiv
