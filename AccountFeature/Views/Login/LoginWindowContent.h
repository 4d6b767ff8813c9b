#pragma once

#include "AccountFeature/Login/LoginModel.h"
#include "AccountFeature/Views/Kit/AccountConfirmDialog.h"
#include "CoreKit/Types.h"

#include <QtCore/QString>

#include <optional>

namespace qiv {

// What the login window shows for its model at one instant: which form,
// every text and error, which control is enabled and which prompt or
// overlay covers the form. The typed texts themselves are read from the
// model. Pure: the same model state, session flag and date give the same
// content.
struct LoginWindowContent {
    QString title;
    QString subtitle;
    // Only in the recovery context.
    std::optional<QString> deletionNotice;
    LoginModel::Mode mode = LoginModel::Mode::Login;
    // Every field follows the submission.
    bool fieldsEnabled = true;

    std::optional<QString> emailError;
    std::optional<QString> passwordError;
    std::optional<QString> codeError;
    // Shown under the confirmation field.
    std::optional<QString> newPasswordError;

    // The login form.
    bool passwordRevealed = false;
    QString eyeSymbol;
    QString eyeLabel;
    std::optional<QString> warning;
    std::optional<LoginModel::Notice> notice;
    QString submitTitle;
    bool submitEnabled = false;
    bool submitBusy = false;
    std::optional<QString> submitHint;
    bool showsContinueWithNewAccount = false;
    bool continueEnabled = false;
    std::optional<QString> footnote;

    // The reset form.
    QString sendCodeTitle;
    bool sendCodeEnabled = false;

    bool agreementAccepted = false;

    std::optional<AccountConfirmDialog::Content> prompt;
    bool blocking = false;
    // Escape closes the window.
    bool escapeCloses = false;

    bool operator==(const LoginWindowContent&) const = default;

    // `sessionWorking`: a sign-in runs through the account session.
    static LoginWindowContent of(const LoginModel& model, bool sessionWorking, Date at);
};

}  // namespace qiv
