#pragma once

#include "AccountFeature/Center/AccountCenterSupport.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace qiv {

class AccountDialogModel;

// The form that changes the account's password: the current one and the new
// one twice. It opens and closes the password dialog of `dialogs` and raises
// its toast. A change applies its answer only while it is the newest and the
// account it started under is still signed in; a change of the signed-in
// account empties the form. Main thread; `changed` on a real change only.
class PasswordChangeForm final : public QObject {
    Q_OBJECT

public:
    struct State {
        QString oldPassword;
        QString newPassword;
        QString confirmNewPassword;
        std::optional<QString> oldPasswordError;
        std::optional<QString> newPasswordError;
        std::optional<QString> notice;
        bool isChanging = false;
        bool operator==(const State&) const = default;
    };

    PasswordChangeForm(AccountSession& session, AccountDialogModel& dialogs, const AccountCenterHooks& hooks,
                       QObject* parent = nullptr);

    const State& state() const { return state_.get(); }

    // The fields: a different text clears the paired error.
    void setOldPassword(const QString& text);
    void setNewPassword(const QString& text);
    void setConfirmNewPassword(const QString& text);

    // Empties the form and opens the dialog.
    void start();
    QCoro::Task<void> submit();
    // Closes the dialog. However it closes (this, a success, "忘记当前密码？",
    // a ban or an upgrade demand, another dialog), the form keeps nothing secret.
    void dismiss();
    // Closes the dialog and opens the login window in password-reset mode.
    void forgotCurrentPassword();

Q_SIGNALS:
    void changed();

private:
    static void clearSecrets(State& s);
    // The one closing step: the dialog left the screen.
    void followDialogs();

    AccountSession& session_;
    AccountDialogModel& dialogs_;
    const AccountCenterHooks& hooks_;
    AnnouncedState<State> state_;
    bool dialogShown_ = false;
    // The newest change; a change of account advances it.
    Generation generation_;
};

}  // namespace qiv
