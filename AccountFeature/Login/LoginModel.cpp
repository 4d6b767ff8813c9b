#include "AccountFeature/Login/LoginModel.h"

#include "AccountFeature/Presentation/AccountPresentation.h"
#include "AccountFeature/Presentation/AccountServerCodes.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/CredentialPolicy.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <vector>

namespace qiv {

// ---- where failures land

namespace {

using Kind = DomainError::Kind;
using Field = CredentialProblem::Field;

// Where the text goes.
enum class Place {
    EmailError,
    PasswordError,
    CodeError,
    NewPasswordError,
    Notice,
    // Handed to the session (a ban, an upgrade demand); nothing shown here.
    Session,
    // Overtaken by a change of account: nothing shown.
    Nowhere,
};

enum class Text {
    // The validation's own problem text.
    Own,
    // What the account feature shows for the error: the server's text with
    // "手机" as "电脑", a configuration failure's text unchanged, the generic
    // text for an unknown failure, and the account feature's own wording for
    // a revoked device, an unreadable identity and a device used elsewhere.
    Shown,
    Fixed,
};

// The server's wait, as a retry-after of at least one second.
enum class Wait {
    None,
    Retry,
    Resend,
};

// One row of a failure table; the first row that matches applies.
struct FailureRow {
    std::optional<Kind> kind;  // none: every failure (the last row)
    // The field of the credential problem the error carries; none: any validation.
    std::optional<Field> field;
    std::optional<std::int64_t> serverCode;
    Place place = Place::Nowhere;
    Text text = Text::Shown;
    QString fixed;
    Wait wait = Wait::None;
    bool clearsPassword = false;

    bool matches(const DomainError& error) const {
        if (kind && error.kind() != *kind) return false;
        if (serverCode && error.serverCode() != serverCode) return false;
        if (!field) return true;
        const std::optional<CredentialProblem> problem = error.credentialProblem();
        return problem && problem->field == *field;
    }
};

using Row = FailureRow;

// The login shows nearly everything under the password field and uses the
// notice only for the network.
const std::vector<Row>& loginFailures() {
    static const std::vector<Row> rows{
        {.kind = Kind::Validation, .field = Field::Email, .place = Place::EmailError, .text = Text::Own},
        {.kind = Kind::Validation, .field = Field::Password, .place = Place::PasswordError, .text = Text::Own},
        {.kind = Kind::Validation,
         .place = Place::PasswordError,
         .text = Text::Fixed,
         .fixed = AccountStrings::loginInvalidInput()},
        {.kind = Kind::RateLimited, .place = Place::PasswordError, .wait = Wait::Retry},
        {.kind = Kind::Business,
         .serverCode = AccountServerCode::deviceLimitReached,
         .place = Place::PasswordError,
         .text = Text::Fixed,
         .fixed = AccountStrings::loginDeviceLimit()},
        {.kind = Kind::Business,
         .serverCode = AccountServerCode::invalidCredentials,
         .place = Place::PasswordError,
         .text = Text::Fixed,
         .fixed = AccountStrings::loginBadCredentials(),
         .clearsPassword = true},
        {.kind = Kind::Network, .place = Place::Notice, .text = Text::Fixed, .fixed = AccountStrings::networkFailure()},
        {.kind = Kind::AccountBanned, .place = Place::Session},
        {.kind = Kind::UpgradeRequired, .place = Place::Session},
        {.kind = Kind::SessionChanged, .place = Place::Nowhere},
        {.kind = Kind::DeviceAlreadyRegistered,
         .place = Place::PasswordError,
         .text = Text::Fixed,
         .fixed = AccountStrings::loginDeviceRegistered()},
        {.place = Place::PasswordError},
    };
    return rows;
}

// The code request shows everything in the notice but an address problem,
// and maps the server's wait onto the resend wait.
const std::vector<Row>& resetCodeFailures() {
    static const std::vector<Row> rows{
        {.kind = Kind::Validation, .field = Field::Email, .place = Place::EmailError, .text = Text::Own},
        {.kind = Kind::Validation, .place = Place::Notice},
        {.kind = Kind::RateLimited, .place = Place::Notice, .wait = Wait::Resend},
        {.kind = Kind::AccountBanned, .place = Place::Session},
        {.kind = Kind::UpgradeRequired, .place = Place::Session},
        {.kind = Kind::SessionChanged,
         .place = Place::Notice,
         .text = Text::Fixed,
         .fixed = AccountStrings::genericFailure()},
        {.place = Place::Notice},
    };
    return rows;
}

// The confirmation shows everything in the notice but the validation texts
// and the invalid code.
const std::vector<Row>& resetConfirmationFailures() {
    static const std::vector<Row> rows{
        {.kind = Kind::Validation, .field = Field::Email, .place = Place::EmailError, .text = Text::Own},
        {.kind = Kind::Validation, .field = Field::Code, .place = Place::CodeError, .text = Text::Own},
        {.kind = Kind::Validation, .field = Field::Password, .place = Place::NewPasswordError, .text = Text::Own},
        {.kind = Kind::Validation,
         .place = Place::Notice,
         .text = Text::Fixed,
         .fixed = AccountStrings::loginInvalidInput()},
        {.kind = Kind::RateLimited, .place = Place::Notice, .wait = Wait::Retry},
        {.kind = Kind::Business,
         .serverCode = AccountServerCode::verificationCodeInvalid,
         .place = Place::CodeError,
         .text = Text::Fixed,
         .fixed = AccountStrings::resetCodeInvalid()},
        {.kind = Kind::Network, .place = Place::Notice, .text = Text::Fixed, .fixed = AccountStrings::networkFailure()},
        {.kind = Kind::AccountBanned, .place = Place::Session},
        {.kind = Kind::UpgradeRequired, .place = Place::Session},
        {.kind = Kind::SessionChanged, .place = Place::Nowhere},
        {.place = Place::Notice},
    };
    return rows;
}

QString textOf(const Row& row, const DomainError& error) {
    switch (row.text) {
        case Text::Own: return QString::fromStdString(error.message());
        case Text::Fixed: return row.fixed;
        case Text::Shown: break;
    }
    return AccountPresentation::message(error).value_or(AccountStrings::genericFailure());
}

}  // namespace

// ---- construction and fields

LoginModel::LoginModel(Context context, AccountServices services, AccountSession& session, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      session_(session),
      clock_(services_.clock ? *services_.clock : systemClock_),
      state_([this] { Q_EMIT changed(); }, State{.context = std::move(context)}) {
    // The session's working flag is part of what the window shows.
    connect(&session_, &AccountSession::changed, this, &LoginModel::changed);
}

LoginModel::~LoginModel() = default;

template <class Change>
void LoginModel::mutate(Change change) {
    state_.mutate(change);
}

void LoginModel::assignField(QString& field, std::optional<QString>& error, const QString& text) {
    if (field == text) return;
    field = text;
    error.reset();
}

void LoginModel::setEmail(const QString& text) {
    mutate([&](State& s) { assignField(s.email, s.emailError, text); });
}
void LoginModel::setPassword(const QString& text) {
    mutate([&](State& s) { assignField(s.password, s.passwordError, text); });
}
void LoginModel::setCode(const QString& text) {
    mutate([&](State& s) { assignField(s.code, s.codeError, text); });
}
void LoginModel::setNewPassword(const QString& text) {
    mutate([&](State& s) { assignField(s.newPassword, s.newPasswordError, text); });
}
void LoginModel::setConfirmPassword(const QString& text) {
    mutate([&](State& s) { assignField(s.confirmPassword, s.newPasswordError, text); });
}
void LoginModel::setPasswordVisible(bool visible) {
    mutate([&](State& s) { s.passwordVisible = visible; });
}
void LoginModel::setAgreementAccepted(bool accepted) {
    mutate([&](State& s) { s.agreementAccepted = accepted; });
}

// ---- derived texts and flags

QString LoginModel::title() const {
    if (const auto* recovery = std::get_if<Recovery>(&state_->context)) {
        return AccountStrings::recoveryTitle(recovery->reason);
    }
    return state_->mode == Mode::ResetPassword ? AccountStrings::resetTitle() : AccountStrings::welcomeTitle();
}

QString LoginModel::subtitle() const {
    if (state_->mode == Mode::ResetPassword) return AccountStrings::resetSubtitle();
    if (const auto* recovery = std::get_if<Recovery>(&state_->context)) {
        return AccountStrings::recoverySubtitle(recovery->reason);
    }
    return AccountStrings::loginSwitchSubtitle();
}

std::optional<QString> LoginModel::deletionNotice() const {
    const auto* recovery = std::get_if<Recovery>(&state_->context);
    if (!recovery || !recovery->notice) return std::nullopt;
    return AccountStrings::deletionNotice(*recovery->notice);
}

QString LoginModel::submitTitle() const {
    if (state_->mode == Mode::ResetPassword) return AccountStrings::resetSubmit();
    return signsOutOtherDevice() ? AccountStrings::loginSubmitSignsOutOther() : AccountStrings::loginSubmit();
}

QString LoginModel::submitTitle(Date at) const {
    const std::int64_t wait = retryCountdown(at);
    if (state_->mode == Mode::ResetPassword || wait < 1) return submitTitle();
    return submitTitle() + QStringLiteral("（") + QString::number(wait) + QStringLiteral("）");
}

std::optional<QString> LoginModel::submitHint() const {
    if (state_->mode == Mode::Login && signsOutOtherDevice()) return AccountStrings::loginSubmitSignsOutOtherHint();
    return std::nullopt;
}

std::optional<QString> LoginModel::warning() const {
    const auto* switching = std::get_if<SwitchAccount>(&state_->context);
    if (state_->mode == Mode::Login && switching && !switching->currentEmailBound) {
        return AccountStrings::switchAccountWarning();
    }
    return std::nullopt;
}

std::optional<QString> LoginModel::footnote() const {
    if (isRecovery()) return std::nullopt;
    return AccountStrings::switchAccountFootnote();
}

bool LoginModel::showsContinueWithNewAccount() const {
    return isRecovery() && state_->mode == Mode::Login;
}

bool LoginModel::isDismissible() const {
    return !isRecovery();
}

bool LoginModel::isCreatingAccount() const {
    return session_.state().isWorking;
}

bool LoginModel::signsOutOtherDevice() const {
    const auto* recovery = std::get_if<Recovery>(&state_->context);
    return recovery && (recovery->reason == SessionRecoveryReason::DeviceRevoked ||
                        recovery->reason == SessionRecoveryReason::SignedInElsewhere);
}

std::optional<QString> LoginModel::switchAccountConfirmBody() const {
    const auto* switching = std::get_if<SwitchAccount>(&state_->context);
    if (!switching) return std::nullopt;
    QString body;
    if (!switching->currentEmailBound) body += AccountStrings::switchAccountWarning();
    if (switching->vpnConnected) body += AccountStrings::a10BodyVpnConnected();
    if (body.isEmpty()) return std::nullopt;
    return body;
}

// ---- countdowns

std::int64_t LoginModel::secondsUntil(const std::optional<Date>& end, Date at) {
    if (!end) return 0;
    const double left = std::chrono::duration<double>(*end - at).count();
    if (left <= 0) return 0;
    return static_cast<std::int64_t>(std::ceil(left));
}

std::int64_t LoginModel::retryCountdown(Date at) const {
    return secondsUntil(state_->retryAvailableAt, at);
}

std::int64_t LoginModel::resendCountdown(Date at) const {
    return secondsUntil(state_->resendAvailableAt, at);
}

bool LoginModel::canSubmit(Date at) const {
    const State& s = state_.get();
    if (s.isSubmitting || session_.state().isWorking || retryCountdown(at) != 0) return false;
    if (CredentialPolicy::normalizeEmail(accountFormText(s.email)).empty()) return false;
    if (s.mode == Mode::Login) return !s.password.isEmpty();
    return !s.code.isEmpty() && !s.newPassword.isEmpty() && !s.confirmPassword.isEmpty();
}

QString LoginModel::sendCodeTitle(Date at) const {
    const std::int64_t wait = resendCountdown(at);
    if (wait >= 1) return AccountStrings::resetResendCountdown(wait);
    return state_->codeSent ? AccountStrings::resetResend() : AccountStrings::resetSendCode();
}

// ---- immediate operations

void LoginModel::update(Context context) {
    mutate([&](State& s) {
        s.context = std::move(context);
        s.mode = Mode::Login;
        s.prompt.reset();
    });
}

void LoginModel::startReset() {
    mutate([](State& s) {
        s.mode = Mode::ResetPassword;
        s.notice.reset();
        s.passwordError.reset();
    });
}

void LoginModel::backToLogin() {
    mutate([](State& s) {
        s.mode = Mode::Login;
        s.notice.reset();
        s.codeError.reset();
        s.newPasswordError.reset();
    });
}

void LoginModel::dismissPrompt() {
    mutate([](State& s) { s.prompt.reset(); });
}

void LoginModel::emptySecrets(State& s) {
    assignField(s.password, s.passwordError, QString());
    assignField(s.newPassword, s.newPasswordError, QString());
    assignField(s.confirmPassword, s.newPasswordError, QString());
    assignField(s.code, s.codeError, QString());
    s.passwordVisible = false;
}

void LoginModel::clearSecrets() {
    mutate([](State& s) { emptySecrets(s); });
}

void LoginModel::requestContinueWithNewAccount() {
    if (!isRecovery() || state_->mode != Mode::Login) return;
    mutate([](State& s) { s.prompt = Prompt{.kind = Prompt::Kind::ContinueWithNewAccount}; });
}

// ---- failures and sign-ins

QCoro::Task<bool> LoginModel::showFailure(Operation operation, DomainError error) {
    const std::vector<Row>& rows = operation == Operation::Login       ? loginFailures()
                                   : operation == Operation::ResetCode ? resetCodeFailures()
                                                                       : resetConfirmationFailures();
    const Row* row = &rows.back();
    for (const Row& candidate : rows) {
        if (candidate.matches(error)) {
            row = &candidate;
            break;
        }
    }
    if (row->place == Place::Nowhere) co_return true;
    if (row->place == Place::Session) {
        const auto alive = lifetime_.watch();
        co_await session_.handleBlocking(error);
        co_return static_cast<bool>(alive);
    }
    const QString text = textOf(*row, error);
    const Date at = now();
    mutate([&](State& s) {
        if (row->wait != Wait::None && error.retryAfter().value_or(0) >= 1) {
            const Date end = at + std::chrono::seconds(*error.retryAfter());
            (row->wait == Wait::Retry ? s.retryAvailableAt : s.resendAvailableAt) = end;
        }
        if (row->clearsPassword) assignField(s.password, s.passwordError, QString());
        switch (row->place) {
            case Place::EmailError: s.emailError = text; break;
            case Place::PasswordError: s.passwordError = text; break;
            case Place::CodeError: s.codeError = text; break;
            case Place::NewPasswordError: s.newPasswordError = text; break;
            case Place::Notice: s.notice = Notice{text, true}; break;
            case Place::Session:
            case Place::Nowhere: break;
        }
    });
    co_return true;
}

// ---- the e-mail login

QCoro::Task<void> LoginModel::submit(bool acceptAgreement, bool confirmSwitchAccount) {
    const auto alive = lifetime_.watch();
    mutate([&](State& s) {
        s.prompt.reset();
        if (acceptAgreement) s.agreementAccepted = true;
    });
    if (!canSubmit(now())) co_return;
    if (!state_->agreementAccepted) {
        mutate([](State& s) { s.prompt = Prompt{.kind = Prompt::Kind::AgreementRequired}; });
        co_return;
    }
    if (const auto body = switchAccountConfirmBody(); body && !confirmSwitchAccount) {
        mutate([&](State& s) { s.prompt = Prompt{.kind = Prompt::Kind::SwitchAccount, .body = *body}; });
        co_return;
    }
    mutate([](State& s) {
        s.isSubmitting = true;
        s.emailError.reset();
        s.passwordError.reset();
        s.notice.reset();
    });
    auto problem = CredentialPolicy::emailProblem(CredentialPolicy::normalizeEmail(accountFormText(state_->email)));
    if (!problem) problem = CredentialPolicy::loginPasswordProblem(accountFormText(state_->password));
    // The fields are read when the session runs the sign-in, after its preparation.
    co_await signIn(
        problem,
        [this, alive]() -> QCoro::Task<UserProfile> {
            if (!alive) throw CancelledError();
            return services_.loginWithEmail(accountFormText(state_->email), accountFormText(state_->password));
        },
        Operation::Login, AccountStrings::loginSucceeded());
}

QCoro::Task<void> LoginModel::continueWithNewAccount() {
    const auto alive = lifetime_.watch();
    mutate([](State& s) {
        s.prompt.reset();
        s.notice.reset();
    });
    const std::optional<QString> failure = co_await session_.continueWithNewAccount();
    if (!alive) co_return;
    if (failure) {
        mutate([&](State& s) { s.notice = Notice{*failure, true}; });
        co_return;
    }
    if (const auto profile = session_.profile()) {
        mutate([](State& s) { emptySecrets(s); });
        onAuthenticated(*profile, AccountStrings::loginSucceeded());
    }
}

// ---- the password reset by code

QCoro::Task<void> LoginModel::sendResetCode() {
    if (state_->isSendingCode || resendCountdown(now()) != 0) co_return;
    const auto alive = lifetime_.watch();
    mutate([](State& s) {
        s.isSendingCode = true;
        s.emailError.reset();
        s.notice.reset();
    });
    std::optional<DomainError> failure;
    std::int64_t interval = 0;
    try {
        co_await services_.requestPasswordReset(accountFormText(state_->email));
        if (!alive) co_return;
        interval = (co_await services_.config()).verificationCodeResendIntervalSec();
    } catch (...) {
        failure = DomainError::wrap(std::current_exception());
    }
    if (!alive) co_return;
    if (failure) {
        if (!co_await showFailure(Operation::ResetCode, *failure)) co_return;
    } else {
        const Date end = now() + std::chrono::seconds(interval);
        mutate([&](State& s) {
            s.codeSent = true;
            s.resendAvailableAt = end;
            s.notice = Notice{AccountStrings::resetCodeSent(), false};
        });
    }
    mutate([](State& s) { s.isSendingCode = false; });
}

QCoro::Task<void> LoginModel::confirmReset(bool confirmSwitchAccount) {
    if (!canSubmit(now())) co_return;
    const auto alive = lifetime_.watch();
    // The same confirmation as the login's: without it an account with no
    // bound e-mail could be left for good, with no word of warning.
    if (const auto body = switchAccountConfirmBody(); body && !confirmSwitchAccount) {
        mutate([&](State& s) {
            s.prompt = Prompt{.kind = Prompt::Kind::SwitchAccount, .body = *body, .confirmsReset = true};
        });
        co_return;
    }
    mutate([](State& s) {
        if (s.prompt && s.prompt->confirmsReset) s.prompt.reset();
        s.isSubmitting = true;
        s.notice.reset();
    });
    const State& s = state_.get();
    std::optional<CredentialProblem> problem =
        CredentialPolicy::emailProblem(CredentialPolicy::normalizeEmail(accountFormText(s.email)));
    if (!problem) problem = CredentialPolicy::codeProblem(accountFormText(s.code));
    if (!problem) problem = CredentialPolicy::passwordProblem(accountFormText(s.newPassword));
    if (!problem) {
        problem =
            CredentialPolicy::confirmationProblem(accountFormText(s.newPassword), accountFormText(s.confirmPassword));
    }
    co_await signIn(
        problem,
        [this, alive]() -> QCoro::Task<UserProfile> {
            if (!alive) throw CancelledError();
            const State& current = state_.get();
            return services_.confirmPasswordReset(accountFormText(current.email), accountFormText(current.code),
                                                  accountFormText(current.newPassword),
                                                  accountFormText(current.confirmPassword));
        },
        Operation::ResetConfirmation, AccountStrings::resetSucceeded());
}

QCoro::Task<void> LoginModel::signIn(std::optional<CredentialProblem> problem,
                                     AccountSession::ProfileOperation operation, Operation kind, QString succeeded) {
    const auto alive = lifetime_.watch();
    std::optional<DomainError> failure;
    std::optional<UserProfile> profile;
    if (problem) {
        failure = DomainError::validation(*problem);
    } else {
        try {
            profile = co_await session_.authenticate(std::move(operation));
        } catch (...) {
            failure = DomainError::wrap(std::current_exception());
        }
        if (!alive) co_return;
    }
    if (profile) {
        mutate([](State& s) { emptySecrets(s); });
        onAuthenticated(*profile, succeeded);
    } else if (!co_await showFailure(kind, *failure)) {
        co_return;
    }
    mutate([](State& s) { s.isSubmitting = false; });
}

QCoro::Task<void> LoginModel::confirmPrompt() {
    if (!state_->prompt) co_return;
    switch (state_->prompt->kind) {
        case Prompt::Kind::AgreementRequired: co_await submit(true, false); break;
        case Prompt::Kind::SwitchAccount:
            if (state_->prompt->confirmsReset) {
                co_await confirmReset(true);
            } else {
                co_await submit(false, true);
            }
            break;
        case Prompt::Kind::ContinueWithNewAccount: co_await continueWithNewAccount(); break;
    }
}

}  // namespace qiv
