#include "AccountFeature/Center/PasswordChangeForm.h"

#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Presentation/AccountServerCodes.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "DomainKit/Account/CredentialPolicy.h"

#include <QtCore/QPointer>

#include <utility>

namespace qiv {

namespace {

using Kind = DomainError::Kind;
using accountcenter::assignField;

}  // namespace

PasswordChangeForm::PasswordChangeForm(AccountSession& session, AccountDialogModel& dialogs,
                                       const AccountCenterHooks& hooks, QObject* parent)
    : QObject(parent), session_(session), dialogs_(dialogs), hooks_(hooks), state_([this] { Q_EMIT changed(); }) {
    followAccountSwitch(session_, *this, [this] {
        // What a request of the previous account would still write goes nowhere.
        generation_.advance();
        state_.set(State{});
    });
    connect(&dialogs_, &AccountDialogModel::changed, this, &PasswordChangeForm::followDialogs);
}

void PasswordChangeForm::followDialogs() {
    const bool shown = dialogs_.shows(AccountModal::Kind::ChangePassword);
    // A form put away keeps nothing secret, as the login window does when it closes.
    if (std::exchange(dialogShown_, shown) && !shown) state_.mutate(clearSecrets);
}

void PasswordChangeForm::setOldPassword(const QString& text) {
    state_.mutate([&](State& s) { assignField(s.oldPassword, s.oldPasswordError, text); });
}
void PasswordChangeForm::setNewPassword(const QString& text) {
    state_.mutate([&](State& s) { assignField(s.newPassword, s.newPasswordError, text); });
}
void PasswordChangeForm::setConfirmNewPassword(const QString& text) {
    state_.mutate([&](State& s) { assignField(s.confirmNewPassword, s.newPasswordError, text); });
}

void PasswordChangeForm::clearSecrets(State& s) {
    assignField(s.oldPassword, s.oldPasswordError, QString());
    assignField(s.newPassword, s.newPasswordError, QString());
    assignField(s.confirmNewPassword, s.newPasswordError, QString());
}

void PasswordChangeForm::dismiss() {
    dialogs_.close();
}

void PasswordChangeForm::start() {
    state_.mutate([](State& s) {
        clearSecrets(s);
        s.notice.reset();
    });
    dialogs_.open(AccountModal::of(AccountModal::Kind::ChangePassword));
}

QCoro::Task<void> PasswordChangeForm::submit() {
    const State form = state_.get();
    if (form.isChanging) co_return;
    if (const auto problem = CredentialPolicy::loginPasswordProblem(accountFormText(form.oldPassword))) {
        state_.mutate([&](State& s) { s.oldPasswordError = QString::fromStdString(problem->text()); });
        co_return;
    }
    const QPointer<PasswordChangeForm> self(this);
    const AccountStamp started = AccountStamp::of(session_);
    const Generation::Value generation = generation_.advance();
    state_.mutate([](State& s) {
        s.isChanging = true;
        s.notice.reset();
    });
    std::exception_ptr failure;
    try {
        co_await session_.services().changePassword(accountFormText(form.oldPassword),
                                                    accountFormText(form.newPassword),
                                                    accountFormText(form.confirmNewPassword));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !generation_.isCurrent(generation)) co_return;
    const auto done = [](State& s) { s.isChanging = false; };
    if (AccountStamp::of(session_) != started) {
        state_.mutate(done);
        co_return;
    }
    if (!failure) {
        state_.mutate(done);
        dialogs_.close();
        dialogs_.showToast(AccountStrings::changePasswordSucceeded());
        co_return;
    }
    const bool domain = accountcenter::isDomainFailure(failure);
    const DomainError error = DomainError::wrap(failure);
    if (domain && accountcenter::isBlocking(error)) {
        dialogs_.close();
        co_await session_.handleBlocking(error);
        if (!self || !generation_.isCurrent(generation)) co_return;
        state_.mutate(done);
        co_return;
    }
    const QString message = QString::fromStdString(error.message());
    state_.mutate([&](State& f) {
        done(f);
        if (!domain) {
            f.notice = AccountStrings::genericFailure();
        } else if (error.kind() == Kind::Validation) {
            const std::optional<CredentialProblem> problem = error.credentialProblem();
            if (problem && problem->field == CredentialProblem::Field::Password) {
                f.newPasswordError = message;
            } else {
                f.notice = AccountStrings::loginInvalidInput();
            }
        } else if (error.kind() == Kind::Business && error.serverCode() == AccountServerCode::oldPasswordIncorrect) {
            f.oldPasswordError = AccountStrings::changePasswordIncorrect();
        } else if (error.kind() == Kind::EmailRequiredForLogout) {
            f.notice = AccountStrings::passwordNotSetMessage();
        } else if (const auto text = AccountPresentation::message(error)) {
            f.notice = *text;
        }
    });
}

void PasswordChangeForm::forgotCurrentPassword() {
    dialogs_.close();
    hooks_.openLogin(LoginSwitchAccount{.currentEmailBound = true, .vpnConnected = hooks_.isVPNConnected()}, true);
}

}  // namespace qiv
