#include "AccountFeature/Views/Login/LoginWindowContent.h"

#include "AccountFeature/Presentation/AccountStrings.h"

namespace qiv {

namespace {

AccountConfirmDialog::Content loginPromptDialog(const LoginModel::Prompt& prompt) {
    using Kind = LoginModel::Prompt::Kind;
    switch (prompt.kind) {
        case Kind::AgreementRequired:
            return {AccountStrings::a13Title(), AccountStrings::a13Body(), AccountStrings::a13Confirm()};
        case Kind::SwitchAccount: return {AccountStrings::a10Title(), prompt.body, AccountStrings::a10Confirm()};
        case Kind::ContinueWithNewAccount:
            return {AccountStrings::a16Title(), AccountStrings::a16Body(), AccountStrings::a16Confirm()};
    }
    return {};
}

}  // namespace

LoginWindowContent LoginWindowContent::of(const LoginModel& model, bool sessionWorking, Date at) {
    const LoginModel::State& s = model.state();
    LoginWindowContent c;
    c.title = model.title();
    c.subtitle = model.subtitle();
    if (model.isRecovery()) c.deletionNotice = model.deletionNotice();
    c.mode = s.mode;
    c.fieldsEnabled = !s.isSubmitting;
    c.emailError = s.emailError;
    c.passwordError = s.passwordError;
    c.codeError = s.codeError;
    c.newPasswordError = s.newPasswordError;
    c.notice = s.notice;
    c.submitEnabled = model.canSubmit(at);
    c.submitBusy = s.isSubmitting;
    c.agreementAccepted = s.agreementAccepted;
    if (s.mode == LoginModel::Mode::Login) {
        c.passwordRevealed = s.passwordVisible;
        c.eyeSymbol = s.passwordVisible ? QStringLiteral("eye.slash") : QStringLiteral("eye");
        c.eyeLabel = s.passwordVisible ? AccountStrings::hidePassword() : AccountStrings::showPassword();
        c.warning = model.warning();
        c.submitTitle = model.submitTitle(at);
        c.submitHint = model.submitHint();
        c.showsContinueWithNewAccount = model.showsContinueWithNewAccount();
        c.continueEnabled = c.showsContinueWithNewAccount && !sessionWorking;
        c.footnote = model.footnote();
    } else {
        // No countdown on the reset's own button.
        c.submitTitle = model.submitTitle();
        c.sendCodeTitle = model.sendCodeTitle(at);
        c.sendCodeEnabled = !s.isSendingCode && model.resendCountdown(at) == 0;
    }
    if (s.prompt) c.prompt = loginPromptDialog(*s.prompt);
    // In the recovery context every sign-in through the session is covered,
    // an e-mail login as much as a new account.
    c.blocking = sessionWorking && !model.isDismissible();
    c.escapeCloses = model.isDismissible() && !s.prompt;
    return c;
}

}  // namespace qiv
