#include "AccountFeature/Session/AccountSession.h"

#include "AccountFeature/Presentation/AccountDisplayText.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <mutex>

namespace qiv {

AccountSession::AccountSession(AccountServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->session = this;
}

AccountSession::~AccountSession() {
    subscription_.reset();
    // Waits for a delivery that is posting right now on another thread.
    std::lock_guard guard(mailbox_->lock);
    mailbox_->session = nullptr;
}

std::optional<UserProfile> AccountSession::profile() const {
    if (const auto* signedIn = std::get_if<SignedIn>(&state_->phase)) return signedIn->profile;
    return std::nullopt;
}

bool AccountSession::allowsConnectionCommands() const {
    return isSignedIn() && !state_->upgradeRequired && !state_->isWorking && !state_->terminationPending;
}

bool AccountSession::coversWholeContent() const {
    if (state_->upgradeRequired) return true;
    const bool blocking =
        std::holds_alternative<Recovery>(state_->phase) || std::holds_alternative<Banned>(state_->phase);
    return blocking && !state_->gateCollapsed;
}

int AccountSession::importance(SessionInvalidationReason reason) {
    switch (reason) {
        case SessionInvalidationReason::AccountBanned: return 3;
        case SessionInvalidationReason::LoggedOut:
        case SessionInvalidationReason::AccountDeleted:
        case SessionInvalidationReason::DeviceRevoked: return 2;
        case SessionInvalidationReason::SessionExpired: return 1;
        case SessionInvalidationReason::UpgradeRequired: return 0;
    }
    return 0;
}

template <class Change>
void AccountSession::mutate(Change change) {
    state_.mutate([&](State& next) {
        change(next);
        // A folded gate opens again with the next phase.
        if (!(next.phase == state_->phase)) next.gateCollapsed = false;
    });
}

// ---- start-up

QCoro::Task<void> AccountSession::start() {
    if (started_) co_return;
    started_ = true;
    starting_ = true;
    const auto alive = lifetime_.watch();
    // The hub may call from any thread, even while this session is being
    // destroyed; the mailbox posts to the main thread only while it lives.
    subscription_ = services_.sessionEvents->subscribe([mailbox = mailbox_](SessionInvalidationReason reason) {
        std::lock_guard guard(mailbox->lock);
        if (!mailbox->session) return;
        // A posted call dies with its receiver, so it never runs on a destroyed session.
        QMetaObject::invokeMethod(
            mailbox->session, [session = mailbox->session, reason] { session->receive(reason); }, Qt::QueuedConnection);
    });
    co_await services_.syncConfig();
    if (!alive) co_return;
    co_await ensure();
    if (!alive) co_return;
    starting_ = false;
    if (const auto reason = std::exchange(kept_, std::nullopt)) co_await apply(*reason);
}

QCoro::Task<void> AccountSession::retry() {
    if (!started_ || starting_ || state_->isWorking || !std::holds_alternative<Failed>(state_->phase)) co_return;
    mutate([](State& s) { s.isWorking = true; });
    const auto alive = lifetime_.watch();
    co_await ensure();
    if (!alive) co_return;
    mutate([](State& s) { s.isWorking = false; });
    if (const auto reason = std::exchange(kept_, std::nullopt)) co_await apply(*reason);
}

QCoro::Task<void> AccountSession::ensure() {
    const auto alive = lifetime_.watch();
    const std::int64_t asked = state_->authenticationGeneration;
    SessionResolution resolution = co_await services_.ensureSession();
    if (!alive) co_return;
    // A sign-in taken meanwhile stored its own session: this answer is about
    // an older one (or failed to store over the newer). One still running is
    // left to adopt its account when it ends, or to fail and leave this one.
    if (adoptedGeneration_ > asked) {
        qCInfo(Log::auth()).noquote() << QStringLiteral("确认会话的结果已过期，已丢弃");
        co_return;
    }
    co_await applyResolution(std::move(resolution));
}

QCoro::Task<void> AccountSession::applyResolution(SessionResolution resolution) {
    if (resolution.upgradeRequired) mutate([](State& s) { s.upgradeRequired = true; });
    switch (resolution.kind) {
        case SessionResolution::Kind::SignedIn: {
            // A device sign-in, here or in the data layer, that brought another account.
            const std::optional<UserProfile> shown = profile();
            if (resolution.signedInNow || (shown && shown->uid != resolution.profile->uid)) {
                mutate([](State& s) { ++s.authenticationGeneration; });
                adoptedGeneration_ = state_->authenticationGeneration;
            }
            adopt(std::move(*resolution.profile), resolution.isStale);
            break;
        }
        case SessionResolution::Kind::Recovery: enterRecovery(*resolution.recoveryReason, resolution.notice); break;
        case SessionResolution::Kind::Banned: co_await enterBanned(); break;
        case SessionResolution::Kind::Failed: mutate([&](State& s) { s.phase = Failed{*resolution.error}; }); break;
    }
}

// ---- session events

void AccountSession::receive(SessionInvalidationReason reason) {
    // While starting or while a sign-in runs, only the most important reason
    // is kept and applied when that ends.
    if (starting_ || state_->isWorking) {
        keep(reason);
        return;
    }
    applyLater(reason);
}

void AccountSession::keep(SessionInvalidationReason reason) {
    if (reason == SessionInvalidationReason::UpgradeRequired) upgradeKept_ = true;
    if (!kept_ || importance(reason) > importance(*kept_)) kept_ = reason;
}

void AccountSession::applyLater(SessionInvalidationReason reason) {
    const auto alive = lifetime_.watch();
    spawn(
        [this, alive, reason]() -> QCoro::Task<void> {
            if (alive) co_await apply(reason);
        },
        this);
}

QCoro::Task<void> AccountSession::apply(SessionInvalidationReason reason) {
    const auto alive = lifetime_.watch();
    switch (reason) {
        case SessionInvalidationReason::AccountBanned:
            if (std::holds_alternative<Banned>(state_->phase)) co_return;
            co_await enterBanned();
            if (alive)
                co_await post(QStringLiteral("账号不可用"),
                              accountDisplayText(DomainError::accountBanned().userMessage()));
            co_return;
        case SessionInvalidationReason::UpgradeRequired: mutate([](State& s) { s.upgradeRequired = true; }); co_return;
        case SessionInvalidationReason::SessionExpired:
            // The tokens are gone but the device may still sign in, or the
            // stored session is now another account's: the store is read again.
            if (!isSignedIn()) co_return;
            mutate([](State& s) { s.isWorking = true; });
            co_await ensure();
            if (!alive) co_return;
            mutate([](State& s) { s.isWorking = false; });
            if (const auto later = std::exchange(kept_, std::nullopt)) co_await apply(*later);
            co_return;
        case SessionInvalidationReason::LoggedOut:
        case SessionInvalidationReason::AccountDeleted:
        case SessionInvalidationReason::DeviceRevoked: break;
    }
    const std::int64_t generation = state_->authenticationGeneration;
    const auto resolution = co_await services_.ensureSession.recoveryAfter(reason);
    // A sign-in that succeeded meanwhile replaced the session the event was about.
    if (!alive || !resolution || state_->authenticationGeneration != generation) co_return;
    const bool wasRecovery = std::holds_alternative<Recovery>(state_->phase);
    enterRecovery(*resolution->recoveryReason, resolution->notice);
    if (reason == SessionInvalidationReason::DeviceRevoked && !wasRecovery) {
        co_await post(QStringLiteral("本机已下线"), accountDisplayText(revocationMessage(*resolution->recoveryReason)));
    }
}

QCoro::Task<void> AccountSession::post(QString title, QString body) {
    if (!notify) co_return;
    try {
        co_await notify(std::move(title), std::move(body));
    } catch (const std::exception& error) {
        qCWarning(Log::auth()).noquote() << QStringLiteral("账号通知发送失败：%1").arg(QString::fromUtf8(error.what()));
    }
}

// ---- phases

void AccountSession::adopt(UserProfile profile, bool isStale) {
    const std::optional<UserProfile> before = this->profile();
    mutate([&](State& s) { s.phase = SignedIn{profile, isStale}; });
    if (!before || before->uid != profile.uid) {
        if (onSignedIn) onSignedIn(profile, isStale);
    } else if (*before != profile) {
        if (onProfileUpdated) onProfileUpdated(profile);
    }
}

void AccountSession::enterRecovery(SessionRecoveryReason reason, std::optional<AccountDeletionNotice> notice) {
    const Phase before = state_->phase;
    mutate([&](State& s) { s.phase = Recovery{reason, notice}; });
    leaveSignedIn(before);
}

QCoro::Task<void> AccountSession::enterBanned() {
    const auto alive = lifetime_.watch();
    // Held, not just watched: the use case's own frame resumes after the wait,
    // also when the session (and with it the services) went meanwhile.
    const auto disconnect = services_.disconnectVPN;
    co_await (*disconnect)("system", true);
    if (!alive) co_return;
    const Phase before = state_->phase;
    mutate([](State& s) { s.phase = Banned{}; });
    leaveSignedIn(before);
}

void AccountSession::leaveSignedIn(const Phase& before) {
    if (before == state_->phase) return;
    if (onSignedOut) onSignedOut();
    if (onAccountLocalStateReset) onAccountLocalStateReset();
}

// ---- operations

QCoro::Task<UserProfile> AccountSession::authenticate(ProfileOperation operation, CancelToken token) {
    if (state_->isWorking || state_->terminationPending || services_.terminations.isRunning()) {
        throw DomainError::sessionChanged();
    }
    mutate([](State& s) {
        s.isWorking = true;
        ++s.authenticationGeneration;
    });
    upgradeKept_ = false;
    const std::int64_t generation = state_->authenticationGeneration;
    const auto alive = lifetime_.watch();
    std::optional<UserProfile> profile;
    std::exception_ptr failure;
    try {
        co_await services_.prepareAuthentication();
        // The operation may reach into the session: none runs once it went.
        if (!alive) throw CancelledError();
        token.throwIfCancelled();
        profile = co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        if (!failure) {
            adoptedGeneration_ = std::max(adoptedGeneration_, generation);
            adopt(*profile, false);
        }
        mutate([](State& s) { s.isWorking = false; });
        // Events about the session that was replaced no longer apply; after a
        // failure that session is still the current one. An upgrade demand is
        // about the application, and a ban may be the new account's.
        const auto reason = std::exchange(kept_, std::nullopt);
        const bool upgrade = std::exchange(upgradeKept_, false);
        if (failure) {
            if (reason) applyLater(*reason);
        } else {
            if (upgrade) mutate([](State& s) { s.upgradeRequired = true; });
            if (reason == SessionInvalidationReason::AccountBanned) {
                spawn([this, alive]() -> QCoro::Task<void> {
                    if (alive) co_await confirmKeptBan();
                }, this);
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return *profile;
}

QCoro::Task<void> AccountSession::confirmKeptBan() {
    // The new account's profile tells whose ban it was: a ban of the new
    // account refuses it, or cleared the new session so that nothing is sent.
    const std::int64_t generation = state_->authenticationGeneration;
    const auto alive = lifetime_.watch();
    std::optional<UserProfile> fetched;
    std::optional<DomainError> failure;
    try {
        fetched = co_await services_.loadProfile();
    } catch (const DomainError& error) {
        failure = error;
    }
    if (!alive || state_->authenticationGeneration != generation || !isSignedIn()) co_return;
    if (!failure) {
        if (fetched->status == UserProfile::Status::Banned) co_await enterBanned();
        co_return;
    }
    switch (failure->kind()) {
        // The refusal also reaches the session as an event of its own.
        case DomainError::Kind::AccountBanned: co_await handleBlocking(*failure); break;
        case DomainError::Kind::Unauthenticated: co_await apply(SessionInvalidationReason::AccountBanned); break;
        default: break;  // about the replaced session, or not to be told now
    }
}

QCoro::Task<void> AccountSession::handleBlocking(DomainError error) {
    switch (error.kind()) {
        case DomainError::Kind::AccountBanned: co_await enterBanned(); break;
        case DomainError::Kind::UpgradeRequired: mutate([](State& s) { s.upgradeRequired = true; }); break;
        default: break;
    }
}

QCoro::Task<bool> AccountSession::refreshProfile() {
    if (!isSignedIn() || state_->isWorking) co_return false;
    const std::int64_t generation = state_->authenticationGeneration;
    const std::string uid = profile()->uid;
    const auto alive = lifetime_.watch();
    std::optional<UserProfile> fetched;
    std::optional<DomainError> failure;
    try {
        fetched = co_await services_.loadProfile();
    } catch (const DomainError& error) {
        failure = error;
    }
    if (!alive) co_return false;
    if (failure) {
        co_await handleBlocking(*failure);
        co_return false;
    }
    // Taken only for the account and sign-in it was asked for.
    if (!isSignedIn() || state_->authenticationGeneration != generation || profile()->uid != uid) co_return false;
    if (fetched->status == UserProfile::Status::Banned) {
        co_await enterBanned();
        co_return false;
    }
    adopt(std::move(*fetched), false);
    co_return true;
}

void AccountSession::updateProfile(UserProfile profile) {
    if (!isSignedIn()) return;
    adopt(std::move(profile), false);
}

QCoro::Task<std::optional<QString>> AccountSession::continueWithNewAccount() {
    if (state_->isWorking) co_return std::nullopt;
    const auto alive = lifetime_.watch();
    std::optional<DomainError> failure;
    try {
        co_await authenticate([this]() { return services_.continueWithNewAccount(); });
        co_return std::nullopt;
    } catch (...) {
        failure = DomainError::wrap(std::current_exception());
    }
    if (!alive) co_return std::nullopt;
    if (failure->kind() == DomainError::Kind::AccountBanned || failure->kind() == DomainError::Kind::UpgradeRequired) {
        co_await handleBlocking(*failure);
        co_return std::nullopt;
    }
    const auto message = failure->presentableMessage();
    if (!message) co_return std::nullopt;
    co_return accountDisplayText(*message);
}

QCoro::Task<void> AccountSession::prepareForTermination(CancelToken token) {
    if (state_->terminationPending) throw DomainError::sessionChanged();
    mutate([](State& s) { s.terminationPending = true; });
    const auto alive = lifetime_.watch();
    try {
        co_await services_.prepareAuthentication();
        token.throwIfCancelled();
    } catch (...) {
        if (alive) mutate([](State& s) { s.terminationPending = false; });
        throw;
    }
}

QCoro::Task<void> AccountSession::performWhileDisconnected(Operation operation) {
    if (state_->isWorking || state_->terminationPending) throw DomainError::sessionChanged();
    mutate([](State& s) { s.isWorking = true; });
    const auto alive = lifetime_.watch();
    std::exception_ptr failure;
    try {
        co_await services_.prepareAuthentication();
        if (!alive) throw CancelledError();
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        mutate([](State& s) { s.isWorking = false; });
        if (const auto reason = std::exchange(kept_, std::nullopt)) applyLater(*reason);
    }
    if (failure) std::rethrow_exception(failure);
}

void AccountSession::collapseGate() {
    mutate([](State& s) { s.gateCollapsed = true; });
}

void AccountSession::showToast(QString text) {
    mutate([&](State& s) { s.toast = std::move(text); });
}

void AccountSession::consumeToast() {
    mutate([](State& s) { s.toast.reset(); });
}

}  // namespace qiv
