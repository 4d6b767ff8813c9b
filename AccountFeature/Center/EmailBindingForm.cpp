#include "AccountFeature/Center/EmailBindingForm.h"

#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Presentation/AccountServerCodes.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/Account/CredentialPolicy.h"

#include <QtCore/QPointer>

#include <utility>

namespace qiv {

namespace {

using Kind = DomainError::Kind;
using accountcenter::assignField;

constexpr std::int64_t emailBindingDefaultResendInterval = 60;

}  // namespace

EmailBindingForm::EmailBindingForm(AccountSession& session, AccountDialogModel& dialogs,
                                   const AccountCenterHooks& hooks, QObject* parent)
    : QObject(parent), session_(session), dialogs_(dialogs), hooks_(hooks), state_([this] { Q_EMIT changed(); }) {
    followAccountSwitch(session_, *this, [this] { accountSwitched(); });
    connect(&dialogs_, &AccountDialogModel::changed, this, &EmailBindingForm::followDialogs);
}

void EmailBindingForm::followDialogs() {
    const bool shown = dialogs_.shows(AccountModal::Kind::BindEmail);
    if (!std::exchange(dialogShown_, shown) || shown) return;
    // A form put away keeps nothing secret, as the login window does when it closes.
    state_.mutate([](State& s) {
        assignField(s.password, s.passwordError, QString());
        assignField(s.confirmPassword, s.passwordError, QString());
        assignField(s.code, s.codeError, QString());
    });
}

void EmailBindingForm::accountSwitched() {
    // What a request of the previous account would still write goes nowhere.
    startGeneration_.advance();
    bindGeneration_.advance();
    codeGeneration_.advance();
    state_.set(State{});
}

std::int64_t EmailBindingForm::resendCountdown(Date at) const {
    return accountcenter::secondsUntil(state_->resendAvailableAt, at);
}

void EmailBindingForm::setEmail(const QString& text) {
    state_.mutate([&](State& s) { assignField(s.email, s.emailError, text); });
}
void EmailBindingForm::setPassword(const QString& text) {
    state_.mutate([&](State& s) { assignField(s.password, s.passwordError, text); });
}
void EmailBindingForm::setConfirmPassword(const QString& text) {
    state_.mutate([&](State& s) { assignField(s.confirmPassword, s.passwordError, text); });
}
void EmailBindingForm::setCode(const QString& text) {
    state_.mutate([&](State& s) { assignField(s.code, s.codeError, text); });
}

void EmailBindingForm::dismiss() {
    dialogs_.close();
}

QCoro::Task<void> EmailBindingForm::start() {
    const QPointer<EmailBindingForm> self(this);
    const AccountStamp started = AccountStamp::of(session_);
    // Only a newer opening replaces the requirement; a submit in between must not lose it.
    const Generation::Value generation = startGeneration_.advance();
    state_.mutate([](State& s) {
        assignField(s.email, s.emailError, QString());
        assignField(s.password, s.passwordError, QString());
        assignField(s.confirmPassword, s.passwordError, QString());
        assignField(s.code, s.codeError, QString());
        s.notice.reset();
        s.emailTaken = false;
        s.codeSent = false;
    });
    dialogs_.open(AccountModal::of(AccountModal::Kind::BindEmail));
    const AccountServices& services = session_.services();
    std::optional<bool> required;
    try {
        required = (co_await services.bindEmail.verificationCodeSettings(true)).required;
    } catch (...) {
        // The configuration held now decides.
    }
    if (!self) co_return;
    if (!required) {
        required = false;
        if (services.config) {
            try {
                required = (co_await services.config()).emailBindCodeRequired();
            } catch (...) {}
            if (!self) co_return;
        }
    }
    if (!startGeneration_.isCurrent(generation) || AccountStamp::of(session_) != started) co_return;
    state_.mutate([&](State& s) { s.codeRequired = *required; });
}

void EmailBindingForm::applyFailure(const DomainError& error, bool State::*busy) {
    const QString message = QString::fromStdString(error.message());
    const Date at = hooks_.clock->now();
    bool closes = false;
    state_.mutate([&](State& f) {
        f.*busy = false;
        switch (error.kind()) {
            case Kind::RateLimited:
                if (error.retryAfter().value_or(0) > 0) {
                    f.resendAvailableAt = at + std::chrono::seconds(*error.retryAfter());
                }
                f.notice = accountcenter::shown(error);
                return;
            case Kind::Validation: {
                const std::optional<CredentialProblem> problem = error.credentialProblem();
                if (!problem) {
                    f.notice = AccountStrings::loginInvalidInput();
                    return;
                }
                switch (problem->field) {
                    case CredentialProblem::Field::Email: f.emailError = message; return;
                    case CredentialProblem::Field::Password: f.passwordError = message; return;
                    case CredentialProblem::Field::Code: f.codeError = message; return;
                }
                return;
            }
            case Kind::Business:
                if (error.serverCode() == AccountServerCode::verificationCodeInvalid) {
                    f.codeError = AccountStrings::verificationCodeInvalid();
                    return;
                }
                if (error.serverCode() == AccountServerCode::emailAlreadyRegistered) {
                    f.emailError = AccountStrings::emailAlreadyRegistered();
                    f.emailTaken = true;
                    return;
                }
                break;
            case Kind::AccountBanned:
            case Kind::UpgradeRequired: closes = true; return;
            default: break;
        }
        if (const auto text = AccountPresentation::message(error)) f.notice = *text;
    });
    if (closes) dialogs_.close();
    if (accountcenter::isBlocking(error)) {
        AccountSession* session = &session_;
        spawn([session, error]() -> QCoro::Task<void> { co_await session->handleBlocking(error); }, session);
    }
}

QCoro::Task<void> EmailBindingForm::sendCode() {
    if (state_->isSendingCode || resendCountdown(hooks_.clock->now()) > 0) co_return;
    const QPointer<EmailBindingForm> self(this);
    const AccountStamp started = AccountStamp::of(session_);
    const Generation::Value generation = codeGeneration_.advance();
    state_.mutate([](State& s) {
        s.isSendingCode = true;
        s.notice.reset();
    });
    const AccountServices& services = session_.services();
    std::exception_ptr failure;
    try {
        co_await services.bindEmail.sendVerificationCode(accountFormText(state_->email));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !codeGeneration_.isCurrent(generation)) co_return;
    if (AccountStamp::of(session_) != started) {
        state_.mutate([](State& s) { s.isSendingCode = false; });
        co_return;
    }
    if (failure) {
        applyFailure(DomainError::wrap(failure), &State::isSendingCode);
        co_return;
    }
    state_.mutate([](State& s) {
        s.codeSent = true;
        // A complaint about the earlier code says nothing of the new one.
        s.codeError.reset();
    });
    std::int64_t interval = emailBindingDefaultResendInterval;
    try {
        interval = (co_await services.bindEmail.verificationCodeSettings(false)).resendIntervalSec;
    } catch (...) {}
    if (!self || !codeGeneration_.isCurrent(generation)) co_return;
    const Date end = hooks_.clock->now() + std::chrono::seconds(interval);
    state_.mutate([&](State& s) {
        s.resendAvailableAt = end;
        s.notice = AccountStrings::codeSent();
        s.isSendingCode = false;
    });
}

QCoro::Task<void> EmailBindingForm::submit() {
    const State form = state_.get();
    if (form.isBinding) co_return;
    if (form.codeRequired && form.code.isEmpty()) {
        // The address is checked too: a form stopped here must not blame only the code.
        const auto emailProblem = CredentialPolicy::emailProblem(accountFormText(form.email));
        state_.mutate([&](State& s) {
            s.codeError = AccountStrings::verificationCodeInvalid();
            if (emailProblem) s.emailError = QString::fromStdString(emailProblem->text());
        });
        co_return;
    }
    const QPointer<EmailBindingForm> self(this);
    const AccountStamp started = AccountStamp::of(session_);
    const Generation::Value generation = bindGeneration_.advance();
    state_.mutate([](State& s) {
        s.isBinding = true;
        s.notice.reset();
    });
    std::optional<UserProfile> bound;
    std::exception_ptr failure;
    try {
        bound = co_await session_.services().bindEmail(
            accountFormText(form.email), accountFormText(form.password), accountFormText(form.confirmPassword),
            form.codeRequired ? std::optional(accountFormText(form.code)) : std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !bindGeneration_.isCurrent(generation)) co_return;
    if (AccountStamp::of(session_) != started) {
        state_.mutate([](State& s) { s.isBinding = false; });
        co_return;
    }
    if (failure) {
        applyFailure(DomainError::wrap(failure), &State::isBinding);
        co_return;
    }
    session_.updateProfile(*bound);
    state_.mutate([](State& s) { s.isBinding = false; });
    dialogs_.close();
    dialogs_.showToast(AccountStrings::bindSucceeded());
}

void EmailBindingForm::loginWithTakenEmail() {
    dialogs_.close();
    hooks_.openSwitchAccount(session_);
}

}  // namespace qiv
