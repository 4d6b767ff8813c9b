#pragma once

#include "AccountFeature/Center/AccountCenterSupport.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Types.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace qiv {

class AccountDialogModel;

// The form that binds an e-mail address and a password to the account, with
// an e-mailed code when the backend asks for one, and the wait before a code
// may be asked for again. It opens and closes the bind dialog of `dialogs`
// and raises its toast. A binding or a code request applies its answer only
// while it is the newest of its kind and the account it started under is
// still signed in; a change of the signed-in account empties the form.
// Main thread; `changed` on a real change only.
class EmailBindingForm final : public QObject {
    Q_OBJECT

public:
    struct State {
        QString email;
        QString password;
        QString confirmPassword;
        QString code;
        bool codeRequired = false;
        std::optional<QString> emailError;
        std::optional<QString> passwordError;
        std::optional<QString> codeError;
        std::optional<QString> notice;
        // The address belongs to another account: the dialog offers to sign in with it.
        bool emailTaken = false;
        bool codeSent = false;
        std::optional<Date> resendAvailableAt;
        bool isBinding = false;
        bool isSendingCode = false;
        bool operator==(const State&) const = default;
    };

    EmailBindingForm(AccountSession& session, AccountDialogModel& dialogs, const AccountCenterHooks& hooks,
                     QObject* parent = nullptr);

    const State& state() const { return state_.get(); }
    // Whole seconds until a code may be asked for again, rounded up; 0 when it may now.
    std::int64_t resendCountdown(Date at) const;

    // The fields: a different text clears the paired error.
    void setEmail(const QString& text);
    void setPassword(const QString& text);
    void setConfirmPassword(const QString& text);
    void setCode(const QString& text);

    // Empties the form, opens the dialog and learns whether a code is required.
    QCoro::Task<void> start();
    QCoro::Task<void> sendCode();
    QCoro::Task<void> submit();
    // Closes the dialog. However it closes (this, a success, the way out to
    // the login window, a ban or an upgrade demand, another dialog), the
    // form keeps nothing secret; the address stays.
    void dismiss();
    // Closes the dialog and opens the login window for another account.
    void loginWithTakenEmail();

Q_SIGNALS:
    void changed();

private:
    void accountSwitched();
    // The one closing step: the dialog left the screen.
    void followDialogs();
    // Where a failure of the code request or the binding lands; `busy` is set back.
    void applyFailure(const DomainError& error, bool State::*busy);

    AccountSession& session_;
    AccountDialogModel& dialogs_;
    const AccountCenterHooks& hooks_;
    AnnouncedState<State> state_;
    bool dialogShown_ = false;
    // The newest opening of the form (whose code requirement applies),
    // binding and code request; a change of account advances all three.
    Generation startGeneration_;
    Generation bindGeneration_;
    Generation codeGeneration_;
};

}  // namespace qiv
