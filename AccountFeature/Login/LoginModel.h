#pragma once

#include "AccountFeature/Login/LoginContext.h"
#include "AccountFeature/Session/AccountSession.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Types.h"
#include "DomainKit/Account/AccountServices.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/DomainError.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace qiv {

// Everything the login window decides: its two forms (e-mail login and the
// password reset by code), the prompts in front of a sign-in, the waits the
// server imposes and where each failure is shown. Main thread; one fresh model
// per opening of the window. Operations are coroutines that never throw;
// their results land in the state, announced through `changed`.
class LoginModel final : public QObject {
    Q_OBJECT

public:
    // Why the window opens: the values its openers pass.
    using SwitchAccount = LoginSwitchAccount;
    using Recovery = LoginRecovery;
    using Context = LoginContext;

    enum class Mode {
        Login,
        ResetPassword,
    };

    // The confirmation shown over the form.
    struct Prompt {
        enum class Kind {
            SwitchAccount,
            AgreementRequired,
            ContinueWithNewAccount,
        };
        Kind kind{};
        QString body;  // SwitchAccount only
        // A switch prompt raised by the reset form confirms the reset.
        bool confirmsReset = false;
        bool operator==(const Prompt&) const = default;
    };

    struct Notice {
        QString text;
        bool isError = false;
        bool operator==(const Notice&) const = default;
    };

    struct State {
        Context context;
        Mode mode = Mode::Login;
        QString email;
        QString password;
        bool passwordVisible = false;
        bool agreementAccepted = false;
        QString code;
        QString newPassword;
        QString confirmPassword;
        std::optional<QString> emailError;
        std::optional<QString> passwordError;
        std::optional<QString> codeError;
        std::optional<QString> newPasswordError;
        std::optional<Notice> notice;
        bool isSubmitting = false;
        bool isSendingCode = false;
        // A reset code went out at least once in this model's life.
        bool codeSent = false;
        std::optional<Prompt> prompt;
        // End of the wait the server imposed on the login and the reset confirmation.
        std::optional<Date> retryAvailableAt;
        // End of the wait before another reset code may be asked for.
        std::optional<Date> resendAvailableAt;

        bool operator==(const State&) const = default;
    };

    // Told of every sign-in this model made: the new profile and the text to show.
    using Authenticated = std::function<void(const UserProfile&, const QString&)>;

    LoginModel(Context context, AccountServices services, AccountSession& session, QObject* parent = nullptr);
    ~LoginModel() override;

    const State& state() const { return state_.get(); }
    bool isRecovery() const { return std::holds_alternative<Recovery>(state_->context); }

    Authenticated onAuthenticated = [](const UserProfile&, const QString&) {};
    // The model's only source of the current time: the services' clock.
    Date now() const { return clock_.now(); }

    // The form fields. A different text clears the field's error; the same
    // text changes nothing.
    void setEmail(const QString& text);
    void setPassword(const QString& text);
    void setCode(const QString& text);
    void setNewPassword(const QString& text);
    void setConfirmPassword(const QString& text);
    void setPasswordVisible(bool visible);
    void setAgreementAccepted(bool accepted);

    // Texts and flags, derived on each read.
    QString title() const;
    QString subtitle() const;
    std::optional<QString> deletionNotice() const;
    QString submitTitle() const;
    // The login form's title with the server's wait: "登录（12）".
    QString submitTitle(Date at) const;
    std::optional<QString> submitHint() const;
    std::optional<QString> warning() const;
    std::optional<QString> footnote() const;
    bool showsContinueWithNewAccount() const;
    bool isDismissible() const;
    bool isCreatingAccount() const;
    bool signsOutOtherDevice() const;
    // The switch prompt's body: the unbound-e-mail warning, then the VPN line.
    std::optional<QString> switchAccountConfirmBody() const;

    // Whole seconds left, rounded up; 0 when none is set or it has passed.
    std::int64_t retryCountdown(Date at) const;
    std::int64_t resendCountdown(Date at) const;
    bool canSubmit(Date at) const;
    QString sendCodeTitle(Date at) const;

    void update(Context context);
    void startReset();
    void backToLogin();
    void dismissPrompt();
    // Empties the password, both new-password fields and the code.
    void clearSecrets();
    void requestContinueWithNewAccount();

    // The e-mail login, with the agreement and switch prompts in front of it.
    QCoro::Task<void> submit(bool acceptAgreement, bool confirmSwitchAccount);
    QCoro::Task<void> continueWithNewAccount();
    QCoro::Task<void> sendResetCode();
    // In the switch-account context the same switch prompt as the login's
    // comes first; confirming it passes `confirmSwitchAccount`.
    QCoro::Task<void> confirmReset(bool confirmSwitchAccount = false);
    // The confirm button of whatever prompt is shown.
    QCoro::Task<void> confirmPrompt();

Q_SIGNALS:
    void changed();

private:
    // Each has its table of where a failure lands (LoginModel.cpp).
    enum class Operation {
        Login,
        ResetCode,
        ResetConfirmation,
    };

    template <class Change>
    void mutate(Change change);
    // The field rule: a different text clears the paired error.
    static void assignField(QString& field, std::optional<QString>& error, const QString& text);
    static void emptySecrets(State& s);
    static std::int64_t secondsUntil(const std::optional<Date>& end, Date at);
    // Applies the operation's table to `error`; false when the model went meanwhile.
    QCoro::Task<bool> showFailure(Operation operation, DomainError error);
    // Ends a submission: the session's sign-in through `operation` unless
    // `problem` stops it first, then signed in with `succeeded` or the failure shown.
    QCoro::Task<void> signIn(std::optional<CredentialProblem> problem, AccountSession::ProfileOperation operation,
                             Operation kind, QString succeeded);

    AccountServices services_;
    AccountSession& session_;
    SystemClock systemClock_;
    const Clock& clock_;
    AnnouncedState<State> state_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
