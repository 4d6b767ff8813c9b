#include "AccountFeature/AccountCenterModel.h"

#include "AccountFeature/AccountServerCodes.h"
#include "AccountFeature/AccountStrings.h"
#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/CredentialPolicy.h"

#include <QtCore/QPointer>

#include <chrono>
#include <cmath>
#include <exception>
#include <memory>

namespace qiv {

namespace {

using Kind = DomainError::Kind;
using Self = QPointer<AccountCenterModel>;

constexpr std::chrono::seconds finalDeleteWait{3};
constexpr std::int64_t defaultResendInterval = 60;

void assignField(QString& field, std::optional<QString>& error, const QString& text) {
    if (field == text) return;
    field = text;
    error.reset();
}

std::int64_t secondsUntil(const std::optional<Date>& end, Date at) {
    if (!end) return 0;
    const double left = std::chrono::duration<double>(*end - at).count();
    if (left <= 0) return 0;
    return static_cast<std::int64_t>(std::ceil(left));
}

bool isBlocking(const DomainError& error) {
    return error.kind() == Kind::AccountBanned || error.kind() == Kind::UpgradeRequired;
}

QString shown(const DomainError& error) {
    return AccountPresentation::message(error).value_or(QString());
}

// How a request ended: a value, a failure, or neither (cancelled before it ran).
template <class T>
struct Ended {
    std::optional<T> value;
    std::exception_ptr failure;
};

bool isCancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// ---- construction and the session observation

AccountCenterModel::AccountCenterModel(AccountSession& session, QObject* parent)
    : QObject(parent), session_(session), state_([this] { Q_EMIT changed(); }) {
    const Clock* clock = session_.services().clock;
    now = [clock] { return clock ? clock->now() : SystemClock().now(); };
    observedUid_ = stamp().uid;
    connect(&session_, &AccountSession::changed, this, &AccountCenterModel::sessionChanged);
    sessionChanged();
}

AccountCenterModel::~AccountCenterModel() {
    channelReadTask_.cancel();
    channelWriteTask_.cancel();
}

AccountCenterModel::Stamp AccountCenterModel::stamp() const {
    const std::optional<UserProfile> signedIn = session_.profile();
    return Stamp{session_.state().authenticationGeneration, signedIn ? signedIn->uid : std::string()};
}

bool AccountCenterModel::notOvertaken(const Stamp& started) const {
    const Stamp current = stamp();
    return current.generation == started.generation && (current.uid == started.uid || current.uid.empty());
}

void AccountCenterModel::sessionChanged() {
    const AccountSession::State& s = session_.state();
    Observed next{s.phase, s.authenticationGeneration, s.isWorking, s.terminationPending};
    // The session's toast and gate flags are none of the centre's business.
    if (observed_ == next) return;
    observed_ = std::move(next);
    if (const std::string uid = stamp().uid; uid != observedUid_) {
        observedUid_ = uid;
        accountChanged();
    }
    const std::optional<ChannelOwner> owner = channelVisible_ ? liveChannelOwner() : std::nullopt;
    if (owner == channelOwner_) return;
    replaceChannelOwner(owner);
    if (owner) reloadChannelLater();
}

void AccountCenterModel::accountChanged() {
    // What a request of the previous account would still write goes nowhere.
    ++devicesLoad_;
    ++kickOperation_;
    ++bindOperation_;
    ++codeOperation_;
    ++passwordOperation_;
    const bool otherAccount = !observedUid_.empty() && observedUid_ != confirmingUid_;
    if (otherAccount) {
        ++confirmOperation_;
        confirmTask_.cancel();
    }
    mutate([&](State& s) {
        s.devices = Devices{};
        s.modal.reset();
        s.bind = BindForm{};
        s.password = PasswordForm{};
        if (otherAccount) s.deletionBanner.reset();
    });
}

// ---- derived values

bool AccountCenterModel::accountActionsEnabled() const {
    return !state_->deletionBanner && !state_->blockingMessage;
}

std::int64_t AccountCenterModel::bindResendCountdown(Date at) const {
    return secondsUntil(state_->bind.resendAvailableAt, at);
}

std::int64_t AccountCenterModel::finalDeleteCountdown(Date at) const {
    return secondsUntil(state_->finalDeleteEnabledAt, at);
}

QString AccountCenterModel::finalDeleteTitle(Date at) const {
    const std::int64_t wait = finalDeleteCountdown(at);
    return wait > 0 ? AccountStrings::a07Countdown(wait) : AccountStrings::a07Confirm();
}

// ---- fields

void AccountCenterModel::setChannelInput(const QString& text) {
    mutate([&](State& s) { s.channel.input = text; });
}
void AccountCenterModel::setBindEmailText(const QString& text) {
    mutate([&](State& s) { assignField(s.bind.email, s.bind.emailError, text); });
}
void AccountCenterModel::setBindPassword(const QString& text) {
    mutate([&](State& s) { assignField(s.bind.password, s.bind.passwordError, text); });
}
void AccountCenterModel::setBindConfirmPassword(const QString& text) {
    mutate([&](State& s) { assignField(s.bind.confirmPassword, s.bind.passwordError, text); });
}
void AccountCenterModel::setBindCode(const QString& text) {
    mutate([&](State& s) { assignField(s.bind.code, s.bind.codeError, text); });
}
void AccountCenterModel::setOldPassword(const QString& text) {
    mutate([&](State& s) { assignField(s.password.oldPassword, s.password.oldPasswordError, text); });
}
void AccountCenterModel::setNewPassword(const QString& text) {
    mutate([&](State& s) { assignField(s.password.newPassword, s.password.newPasswordError, text); });
}
void AccountCenterModel::setConfirmNewPassword(const QString& text) {
    mutate([&](State& s) { assignField(s.password.confirmNewPassword, s.password.newPasswordError, text); });
}

// ---- page appearance, dialog and toast

QCoro::Task<void> AccountCenterModel::appear() {
    const Self self(this);
    co_await session_.refreshProfile();
    if (!self) co_return;
    const bool pending = co_await session_.services().deleteAccount.hasPendingDeletion();
    if (!self) co_return;
    if (pending) {
        confirmPendingDeletion();
        co_return;
    }
    const std::optional<AccountDeletionNotice> notice = co_await session_.services().deleteAccount.takeDeletionNotice();
    if (!self || !notice) co_return;
    const QString text = *notice == AccountDeletionNotice::NotCompleted ? AccountStrings::deletionNotCompletedToast()
                                                                        : AccountStrings::deletionUnconfirmedToast();
    mutate([&](State& s) { s.toast = text; });
}

void AccountCenterModel::dismissModal() {
    mutate([](State& s) {
        // A form put away keeps nothing secret, as the login window does when it closes.
        if (s.modal && s.modal->kind == Modal::Kind::BindEmail) {
            assignField(s.bind.password, s.bind.passwordError, QString());
            assignField(s.bind.confirmPassword, s.bind.passwordError, QString());
            assignField(s.bind.code, s.bind.codeError, QString());
        } else if (s.modal && s.modal->kind == Modal::Kind::ChangePassword) {
            assignField(s.password.oldPassword, s.password.oldPasswordError, QString());
            assignField(s.password.newPassword, s.password.newPasswordError, QString());
            assignField(s.password.confirmNewPassword, s.password.newPasswordError, QString());
        }
        s.modal.reset();
    });
}

void AccountCenterModel::consumeToast() {
    mutate([](State& s) { s.toast.reset(); });
}

// ---- deletion confirmation

void AccountCenterModel::confirmPendingDeletion() {
    confirmTask_.cancel();
    const std::int64_t operation = ++confirmOperation_;
    const Stamp started = stamp();
    confirmingUid_ = started.uid;
    mutate([](State& s) { s.deletionBanner = DeletionBanner::Confirming; });
    const Self self(this);
    confirmTask_ = spawn(
        [self, operation, started](CancelToken token) -> QCoro::Task<void> {
            if (!self) co_return;
            co_await self->runConfirmation(operation, started, std::move(token));
        },
        this);
}

QCoro::Task<void> AccountCenterModel::runConfirmation(std::int64_t operation, Stamp started, CancelToken token) {
    const Self self(this);
    Ended<AccountDeletionStatus> ended;
    try {
        ended.value = co_await session_.services().deleteAccount.confirmPendingDeletion(std::move(token));
    } catch (...) {
        ended.failure = std::current_exception();
    }
    if (!self) co_return;
    // A newer confirmation, or another account, decides the banner now.
    if (operation != confirmOperation_ || !notOvertaken(started)) co_return;
    mutate([&](State& s) {
        if (ended.value) {
            if (*ended.value == AccountDeletionStatus::Deleted) {
                s.deletionBanner.reset();
            } else {
                s.deletionBanner = DeletionBanner::Unconfirmed;
            }
            return;
        }
        const DomainError error = DomainError::wrap(ended.failure);
        if (error.kind() == Kind::AccountDeletionNotCompleted || error.kind() == Kind::AccountDeletionUnconfirmed) {
            s.deletionBanner.reset();
            s.toast = AccountPresentation::userMessage(error);
        } else {
            s.deletionBanner = DeletionBanner::Unconfirmed;
        }
    });
}

// ---- channel code

std::optional<AccountCenterModel::ChannelOwner> AccountCenterModel::liveChannelOwner() const {
    const std::optional<UserProfile> signedIn = session_.profile();
    if (!signedIn) return std::nullopt;
    const AccountSession::State& s = session_.state();
    if (s.isWorking || s.terminationPending) return std::nullopt;
    const auto& scopeOf = session_.services().channelScope;
    if (!scopeOf) return std::nullopt;
    std::optional<ChannelRequestScope> scope = scopeOf();
    if (!scope || scope->accountId != signedIn->uid) return std::nullopt;
    return ChannelOwner{signedIn->uid, s.authenticationGeneration, std::move(*scope)};
}

void AccountCenterModel::replaceChannelOwner(std::optional<ChannelOwner> owner) {
    ++channelOperation_;
    channelReadTask_.cancel();
    channelWriteTask_.cancel();
    channelReadTask_ = {};
    channelWriteTask_ = {};
    channelOwner_ = std::move(owner);
    mutate([](State& s) { s.channel = Channel{}; });
}

bool AccountCenterModel::synchronizeChannelOwner(bool reload) {
    std::optional<ChannelOwner> next = channelVisible_ ? liveChannelOwner() : std::nullopt;
    if (next == channelOwner_) return false;
    const bool hasOwner = next.has_value();
    replaceChannelOwner(std::move(next));
    if (reload && hasOwner) reloadChannelLater();
    return true;
}

bool AccountCenterModel::channelIsCurrent(const ChannelOwner& owner, std::int64_t operation) const {
    return channelVisible_ && channelOwner_ == owner && liveChannelOwner() == owner && channelOperation_ == operation;
}

void AccountCenterModel::reloadChannelLater() {
    const Self self(this);
    spawn(
        [self]() -> QCoro::Task<void> {
            if (self) co_await self->loadChannel();
        },
        this);
}

bool AccountCenterModel::channelAvailable() const {
    return static_cast<bool>(session_.services().channelInfo);
}

bool AccountCenterModel::channelCanBind() const {
    if (!channelVisible_ || !channelOwner_ || state_->channel.busy || !state_->channel.code.isEmpty()) return false;
    if (!session_.services().channelBind) return false;
    return liveChannelOwner() == channelOwner_;
}

QCoro::Task<void> AccountCenterModel::channelPageAppeared() {
    channelVisible_ = true;
    synchronizeChannelOwner(false);
    co_await loadChannel();
}

void AccountCenterModel::channelPageDisappeared() {
    channelVisible_ = false;
    replaceChannelOwner(std::nullopt);
}

QCoro::Task<void> AccountCenterModel::loadChannel() {
    if (!channelVisible_) co_return;
    synchronizeChannelOwner(false);
    if (state_->channel.busy || !channelOwner_) co_return;
    if (!session_.services().channelInfo) co_return;
    const std::int64_t operation = ++channelOperation_;
    channelReadTask_.cancel();
    mutate([](State& s) {
        s.channel.loading = true;
        s.channel.message.clear();
    });
    co_await runChannelRequest(ChannelRequest::Read, *channelOwner_, operation, QString());
}

QCoro::Task<void> AccountCenterModel::bindChannel() {
    if (!channelVisible_) co_return;
    if (synchronizeChannelOwner(true)) co_return;
    if (!channelCanBind() || !session_.services().channelBind) co_return;
    const ChannelOwner owner = *channelOwner_;
    const QString code = state_->channel.input.trimmed();
    if (code.isEmpty()) {
        mutate([](State& s) { s.channel.message = AccountStrings::channelCodeMissing(); });
        co_return;
    }
    const std::int64_t operation = ++channelOperation_;
    channelReadTask_.cancel();
    channelReadTask_ = {};
    mutate([](State& s) {
        s.channel.loading = false;
        s.channel.busy = true;
        s.channel.message.clear();
    });
    co_await runChannelRequest(ChannelRequest::Bind, owner, operation, code);
}

QCoro::Task<void> AccountCenterModel::runChannelRequest(ChannelRequest kind, ChannelOwner owner, std::int64_t operation,
                                                        QString code) {
    const Self self(this);
    auto ended = std::make_shared<Ended<std::string>>();
    const TaskHandle request = spawn(
        [self, kind, owner, operation, code, ended](CancelToken token) -> QCoro::Task<void> {
            try {
                token.throwIfCancelled();
                if (!self || !self->channelIsCurrent(owner, operation)) throw DomainError::sessionChanged();
                const AccountServices& services = self->session_.services();
                if (kind == ChannelRequest::Read) {
                    ended->value = co_await services.channelInfo(owner.requestScope, token);
                } else {
                    ended->value = co_await services.channelBind(owner.requestScope, accountFormText(code), token);
                }
            } catch (...) {
                ended->failure = std::current_exception();
            }
        },
        this);
    (kind == ChannelRequest::Read ? channelReadTask_ : channelWriteTask_) = request;
    co_await request.join();
    if (!self) co_return;

    const bool current = channelIsCurrent(owner, operation);
    if (!current) synchronizeChannelOwner(true);
    mutate([&](State& s) {
        if (current && ended->value) {
            s.channel.code = QString::fromStdString(*ended->value);
            if (kind == ChannelRequest::Bind) s.channel.message = AccountStrings::channelBound();
        } else if (current) {
            const std::exception_ptr failure = ended->failure;
            // Neither value nor failure: cancelled before it ran.
            const bool silent =
                !failure || isCancellation(failure) || DomainError::wrap(failure).kind() == Kind::SessionChanged;
            if (!silent) {
                s.channel.message = kind == ChannelRequest::Read ? AccountStrings::channelReadFailed()
                                                                 : AccountStrings::channelBindFailed();
            }
        }
        if (channelIsCurrent(owner, operation)) {
            (kind == ChannelRequest::Read ? s.channel.loading : s.channel.busy) = false;
        }
    });
    if (channelIsCurrent(owner, operation)) {
        (kind == ChannelRequest::Read ? channelReadTask_ : channelWriteTask_) = {};
    }
}

// ---- e-mail binding

QCoro::Task<void> AccountCenterModel::startBindEmail() {
    const Self self(this);
    const Stamp started = stamp();
    const std::int64_t operation = bindOperation_;
    mutate([](State& s) {
        assignField(s.bind.email, s.bind.emailError, QString());
        assignField(s.bind.password, s.bind.passwordError, QString());
        assignField(s.bind.confirmPassword, s.bind.passwordError, QString());
        assignField(s.bind.code, s.bind.codeError, QString());
        s.bind.notice.reset();
        s.bind.emailTaken = false;
        s.bind.codeSent = false;
        s.modal = Modal::of(Modal::Kind::BindEmail);
    });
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
    if (operation != bindOperation_ || !isCurrent(started)) co_return;
    mutate([&](State& s) { s.bind.codeRequired = *required; });
}

void AccountCenterModel::applyBindFailure(const DomainError& error, bool BindForm::*busy) {
    const QString message = QString::fromStdString(error.message());
    const Date at = now();
    mutate([&](State& s) {
        BindForm& f = s.bind;
        f.*busy = false;
        switch (error.kind()) {
            case Kind::RateLimited:
                if (error.retryAfter().value_or(0) > 0) {
                    f.resendAvailableAt = at + std::chrono::seconds(*error.retryAfter());
                }
                f.notice = shown(error);
                return;
            case Kind::Validation:
                if (AccountValidation::email().contains(message)) {
                    f.emailError = message;
                } else if (AccountValidation::password().contains(message)) {
                    f.passwordError = message;
                } else if (message == AccountStrings::verificationCodeInvalid()) {
                    f.codeError = message;
                } else {
                    f.notice = AccountStrings::loginInvalidInput();
                }
                return;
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
            case Kind::UpgradeRequired: s.modal.reset(); return;
            default: break;
        }
        if (const auto text = AccountPresentation::message(error)) f.notice = *text;
    });
    if (isBlocking(error)) {
        AccountSession* session = &session_;
        spawn([session, error]() -> QCoro::Task<void> { co_await session->handleBlocking(error); }, session);
    }
}

QCoro::Task<void> AccountCenterModel::sendBindCode() {
    if (state_->bind.isSendingCode || bindResendCountdown(now()) > 0) co_return;
    const Self self(this);
    const Stamp started = stamp();
    const std::int64_t operation = ++codeOperation_;
    mutate([](State& s) {
        s.bind.isSendingCode = true;
        s.bind.notice.reset();
    });
    const AccountServices& services = session_.services();
    std::exception_ptr failure;
    try {
        co_await services.bindEmail.sendVerificationCode(accountFormText(state_->bind.email));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || operation != codeOperation_) co_return;
    if (!isCurrent(started)) {
        mutate([](State& s) { s.bind.isSendingCode = false; });
        co_return;
    }
    if (failure) {
        applyBindFailure(DomainError::wrap(failure), &BindForm::isSendingCode);
        co_return;
    }
    mutate([](State& s) {
        s.bind.codeSent = true;
        // A complaint about the earlier code says nothing of the new one.
        s.bind.codeError.reset();
    });
    std::int64_t interval = defaultResendInterval;
    try {
        interval = (co_await services.bindEmail.verificationCodeSettings(false)).resendIntervalSec;
    } catch (...) {}
    if (!self || operation != codeOperation_) co_return;
    const Date end = now() + std::chrono::seconds(interval);
    mutate([&](State& s) {
        s.bind.resendAvailableAt = end;
        s.bind.notice = AccountStrings::codeSent();
        s.bind.isSendingCode = false;
    });
}

QCoro::Task<void> AccountCenterModel::submitBindEmail() {
    const BindForm form = state_->bind;
    if (form.isBinding) co_return;
    if (form.codeRequired && form.code.isEmpty()) {
        // The address is checked too: a form stopped here must not blame only the code.
        const auto emailProblem = CredentialPolicy::emailProblem(accountFormText(form.email));
        mutate([&](State& s) {
            s.bind.codeError = AccountStrings::verificationCodeInvalid();
            if (emailProblem) s.bind.emailError = QString::fromStdString(*emailProblem);
        });
        co_return;
    }
    const Self self(this);
    const Stamp started = stamp();
    const std::int64_t operation = ++bindOperation_;
    mutate([](State& s) {
        s.bind.isBinding = true;
        s.bind.notice.reset();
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
    if (!self || operation != bindOperation_) co_return;
    if (!isCurrent(started)) {
        mutate([](State& s) { s.bind.isBinding = false; });
        co_return;
    }
    if (failure) {
        applyBindFailure(DomainError::wrap(failure), &BindForm::isBinding);
        co_return;
    }
    session_.updateProfile(*bound);
    mutate([](State& s) {
        assignField(s.bind.password, s.bind.passwordError, QString());
        assignField(s.bind.confirmPassword, s.bind.passwordError, QString());
        s.modal.reset();
        s.toast = AccountStrings::bindSucceeded();
        s.bind.isBinding = false;
    });
}

void AccountCenterModel::loginWithTakenEmail() {
    mutate([](State& s) { s.modal.reset(); });
    const std::optional<UserProfile> signedIn = profile();
    openLogin(LoginModel::SwitchAccount{.currentEmailBound = signedIn && signedIn->emailBound,
                                        .vpnConnected = isVPNConnected()},
              false);
}

// ---- password change

void AccountCenterModel::startChangePassword() {
    mutate([](State& s) {
        assignField(s.password.oldPassword, s.password.oldPasswordError, QString());
        assignField(s.password.newPassword, s.password.newPasswordError, QString());
        assignField(s.password.confirmNewPassword, s.password.newPasswordError, QString());
        s.password.notice.reset();
        s.modal = Modal::of(Modal::Kind::ChangePassword);
    });
}

QCoro::Task<void> AccountCenterModel::submitChangePassword() {
    const PasswordForm form = state_->password;
    if (form.isChanging) co_return;
    if (const auto problem = CredentialPolicy::loginPasswordProblem(accountFormText(form.oldPassword))) {
        mutate([&](State& s) { s.password.oldPasswordError = QString::fromStdString(*problem); });
        co_return;
    }
    const Self self(this);
    const Stamp started = stamp();
    const std::int64_t operation = ++passwordOperation_;
    mutate([](State& s) {
        s.password.isChanging = true;
        s.password.notice.reset();
    });
    std::exception_ptr failure;
    try {
        co_await session_.services().changePassword(accountFormText(form.oldPassword),
                                                    accountFormText(form.newPassword),
                                                    accountFormText(form.confirmNewPassword));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || operation != passwordOperation_) co_return;
    const auto done = [](State& s) { s.password.isChanging = false; };
    if (!isCurrent(started)) {
        mutate(done);
        co_return;
    }
    if (!failure) {
        mutate([&](State& s) {
            assignField(s.password.oldPassword, s.password.oldPasswordError, QString());
            assignField(s.password.newPassword, s.password.newPasswordError, QString());
            assignField(s.password.confirmNewPassword, s.password.newPasswordError, QString());
            s.modal.reset();
            s.toast = AccountStrings::changePasswordSucceeded();
            done(s);
        });
        co_return;
    }
    const bool domain = [&] {
        try {
            std::rethrow_exception(failure);
        } catch (const DomainError&) {
            return true;
        } catch (...) {
            return false;
        }
    }();
    const DomainError error = DomainError::wrap(failure);
    if (domain && isBlocking(error)) {
        mutate([](State& s) { s.modal.reset(); });
        co_await session_.handleBlocking(error);
        if (!self || operation != passwordOperation_) co_return;
        mutate(done);
        co_return;
    }
    const QString message = QString::fromStdString(error.message());
    mutate([&](State& s) {
        PasswordForm& f = s.password;
        done(s);
        if (!domain) {
            f.notice = AccountStrings::genericFailure();
        } else if (error.kind() == Kind::Validation) {
            if (AccountValidation::password().contains(message)) {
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

void AccountCenterModel::forgotCurrentPassword() {
    mutate([](State& s) { s.modal.reset(); });
    openLogin(LoginModel::SwitchAccount{.currentEmailBound = true, .vpnConnected = isVPNConnected()}, true);
}

void AccountCenterModel::loginOtherAccount() {
    const std::optional<UserProfile> signedIn = profile();
    openLogin(LoginModel::SwitchAccount{.currentEmailBound = signedIn && signedIn->emailBound,
                                        .vpnConnected = isVPNConnected()},
              false);
}

// ---- devices

QCoro::Task<void> AccountCenterModel::loadDevices() {
    const Self self(this);
    const Stamp started = stamp();
    const std::int64_t operation = ++devicesLoad_;
    mutate([](State& s) { s.devices.loading = true; });
    std::optional<DeviceList> list;
    std::exception_ptr failure;
    try {
        list = co_await session_.services().listDevices();
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the newest load of this account decides.
    if (!self || operation != devicesLoad_) co_return;
    mutate([&](State& s) {
        Devices& d = s.devices;
        d.loading = false;
        if (!isCurrent(started)) return;
        if (list) {
            d.list = std::move(*list);
            d.failed = false;
            return;
        }
        d.failed = !d.list.has_value();
        const auto text = AccountPresentation::message(DomainError::wrap(failure));
        if (text && d.list) s.toast = *text;
    });
}

void AccountCenterModel::requestKick(const Device& device) {
    if (device.isCurrent) return;
    mutate([&](State& s) { s.modal = Modal::confirmKick(device); });
}

QCoro::Task<void> AccountCenterModel::kick(Device device) {
    const Self self(this);
    const Stamp started = stamp();
    const std::int64_t operation = ++kickOperation_;
    mutate([&](State& s) {
        s.modal.reset();
        s.devices.kickingDeviceId = device.deviceId;
    });
    std::exception_ptr failure;
    try {
        co_await session_.services().kickDevice(device);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (isCurrent(started)) {
        bool reload = true;
        mutate([&](State& s) {
            if (!failure) {
                s.toast = AccountStrings::kickSucceeded();
                return;
            }
            const DomainError error = DomainError::wrap(failure);
            if (const auto text = AccountPresentation::message(error)) s.toast = *text;
            // Only a device the backend no longer knows changes the list.
            reload = error.kind() == Kind::Business && error.serverCode() == AccountServerCode::deviceNotFound;
        });
        if (reload) {
            co_await loadDevices();
            if (!self) co_return;
        }
    }
    // A newer removal owns the mark.
    if (operation == kickOperation_) mutate([](State& s) { s.devices.kickingDeviceId.reset(); });
}

// ---- logout

void AccountCenterModel::requestLogout() {
    const std::optional<UserProfile> signedIn = profile();
    const bool bound = signedIn && signedIn->emailBound;
    mutate([&](State& s) { s.modal = Modal::of(bound ? Modal::Kind::ConfirmLogout : Modal::Kind::RequireBindEmail); });
}

void AccountCenterModel::applyLogoutFailure(const DomainError& error) {
    mutate([&](State& s) {
        s.blockingMessage.reset();
        switch (error.kind()) {
            case Kind::SessionChanged: break;
            case Kind::EmailRequiredForLogout: s.modal = Modal::of(Modal::Kind::RequireBindEmail); break;
            case Kind::AccountDeletionPending: s.toast = AccountPresentation::userMessage(error); break;
            default: s.toast = AccountStrings::logoutFailed(); break;
        }
    });
}

QCoro::Task<void> AccountCenterModel::logout() {
    if (session_.state().isWorking) co_return;
    const Self self(this);
    mutate([](State& s) {
        s.modal.reset();
        s.blockingMessage = AccountStrings::loggingOut();
    });
    std::exception_ptr failure;
    try {
        co_await session_.services().logout();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        applyLogoutFailure(DomainError::wrap(failure));
    } else {
        mutate([](State& s) { s.blockingMessage.reset(); });
    }
}

QCoro::Task<void> AccountCenterModel::bindFromRequirement() {
    mutate([](State& s) { s.modal.reset(); });
    co_await startBindEmail();
}

// ---- deletion

void AccountCenterModel::requestDelete() {
    mutate([](State& s) { s.modal = Modal::of(Modal::Kind::ConfirmDelete); });
}

void AccountCenterModel::continueDelete() {
    const Date end = now() + finalDeleteWait;
    mutate([&](State& s) {
        s.finalDeleteEnabledAt = end;
        s.modal = Modal::of(Modal::Kind::ConfirmDeleteFinal);
    });
}

QCoro::Task<void> AccountCenterModel::deleteAccount() {
    if (session_.state().isWorking) co_return;
    if (finalDeleteCountdown(now()) > 0) co_return;
    const Self self(this);
    const Stamp started = stamp();
    mutate([](State& s) {
        s.modal.reset();
        s.blockingMessage = AccountStrings::deleting();
    });
    std::optional<AccountDeletionStatus> status;
    std::exception_ptr failure;
    try {
        status = co_await session_.services().deleteAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    bool confirm = false;
    if (notOvertaken(started)) {
        if (status) {
            confirm = *status == AccountDeletionStatus::AwaitingConfirmation;
        } else {
            const DomainError error = DomainError::wrap(failure);
            confirm = error.kind() == Kind::AccountDeletionPending;
            if (!confirm && error.kind() != Kind::SessionChanged) {
                mutate(
                    [&](State& s) { s.toast = AccountStrings::deleteFailed(AccountPresentation::userMessage(error)); });
            }
        }
    }
    if (confirm) confirmPendingDeletion();
    mutate([](State& s) { s.blockingMessage.reset(); });
}

}  // namespace qiv
