#include "DomainKit/Account/EnsureSessionUseCase.h"

#include "CoreKit/Log.h"

namespace qiv {
namespace {

// A profile the backend marks as banned signs nobody in.
SessionResolution fromProfile(UserProfile profile, bool isStale, bool signedInNow = false) {
    if (profile.status == UserProfile::Status::Banned) return SessionResolution::banned();
    return SessionResolution::signedIn(std::move(profile), isStale, signedInNow);
}

}  // namespace

QCoro::Task<SessionResolution> EnsureSessionUseCase::operator()(CancelToken token) const {
    const auto alive = lifetime_.watch();
    // A device that lost its sign-in waits for the user: signing it in again
    // on its own would hand it a different account.
    const auto pending = co_await auth_->pendingRecovery();
    if (!alive) throw CancelledError();
    if (pending) {
        auto notice = co_await auth_->pendingRecoveryNotice();
        co_return SessionResolution::recovery(*pending, std::move(notice));
    }

    std::optional<DomainError> failure;
    LocalSessionCheck check = LocalSessionCheck::None;
    try {
        check = co_await auth_->confirmLocalSession(token);
    } catch (const DomainError& error) {
        failure = error;
    }
    if (!alive) throw CancelledError();
    if (failure) {
        std::optional<UserProfile> cached = co_await auth_->currentUserCached();
        if (!alive) throw CancelledError();
        co_return co_await resolveFailure(*failure, std::move(cached));
    }

    if (check == LocalSessionCheck::Usable) {
        const std::optional<UserProfile> cached = co_await auth_->currentUserCached();
        if (!alive) throw CancelledError();
        try {
            UserProfile profile = co_await account_->fetchProfile(token);
            co_return fromProfile(std::move(profile), false);
        } catch (const DomainError& error) {
            failure = error;
        }
        if (!alive) throw CancelledError();
        const auto kind = failure->kind();
        // Tokens the backend no longer takes: the device signs in afresh.
        if (kind != DomainError::Kind::SessionExpired && kind != DomainError::Kind::Unauthenticated) {
            co_return co_await resolveFailure(*failure, cached);
        }
    }
    co_return co_await signIn(std::move(token));
}

QCoro::Task<SessionResolution> EnsureSessionUseCase::signIn(CancelToken token) const {
    const auto alive = lifetime_.watch();
    std::optional<DomainError> failure;
    try {
        AuthOutcome outcome = co_await auth_->signInWithDevice(std::move(token));
        co_return fromProfile(std::move(outcome.profile), false, true);
    } catch (const DomainError& error) {
        failure = error;
    }
    if (!alive) throw CancelledError();
    co_return co_await resolveFailure(*failure, std::nullopt);
}

QCoro::Task<SessionResolution> EnsureSessionUseCase::resolveFailure(DomainError error,
                                                                    std::optional<UserProfile> cached) const {
    const auto alive = lifetime_.watch();
    switch (error.kind()) {
        case DomainError::Kind::AccountBanned: co_return SessionResolution::banned();
        case DomainError::Kind::DeviceRevoked: {
            // The start-up check leaves the revoked session to us: drop it so
            // that the next start does not try it again.
            std::optional<SessionRecoveryReason> reason;
            try {
                reason = co_await auth_->abandonSession(SessionRecoveryReason::DeviceRevoked);
            } catch (const DomainError&) {
                reason = SessionRecoveryReason::DeviceRevoked;
            }
            if (!alive) throw CancelledError();
            auto notice = co_await auth_->pendingRecoveryNotice();
            co_return SessionResolution::recovery(*reason, std::move(notice));
        }
        case DomainError::Kind::DeviceAlreadyRegistered:
            co_return co_await recovery(SessionRecoveryReason::DeviceAlreadyRegistered);
        default: break;
    }
    qCInfo(Log::auth()).noquote() << QStringLiteral("确认会话失败（%1）").arg(QString::fromStdString(error.code()));
    SessionResolution resolution = cached ? fromProfile(std::move(*cached), true) : SessionResolution::failed(error);
    resolution.upgradeRequired = error.kind() == DomainError::Kind::UpgradeRequired;
    co_return resolution;
}

QCoro::Task<SessionResolution> EnsureSessionUseCase::recovery(SessionRecoveryReason fallback) const {
    const auto alive = lifetime_.watch();
    // Recorded so that the recovery outlives this run; a reason already
    // recorded stands.
    std::optional<SessionRecoveryReason> reason;
    try {
        reason = co_await auth_->recordPendingRecovery(fallback);
    } catch (const DomainError&) {
        // Not stored: the recovery still holds for this run.
    }
    if (!alive) throw CancelledError();
    if (!reason) {
        reason = (co_await auth_->pendingRecovery()).value_or(fallback);
        if (!alive) throw CancelledError();
    }
    auto notice = co_await auth_->pendingRecoveryNotice();
    co_return SessionResolution::recovery(*reason, std::move(notice));
}

QCoro::Task<std::optional<SessionResolution>> EnsureSessionUseCase::recoveryAfter(
    SessionInvalidationReason reason) const {
    switch (reason) {
        case SessionInvalidationReason::LoggedOut: co_return co_await recovery(SessionRecoveryReason::SignedOut);
        case SessionInvalidationReason::AccountDeleted:
            co_return co_await recovery(SessionRecoveryReason::AccountDeleted);
        case SessionInvalidationReason::DeviceRevoked:
            co_return co_await recovery(SessionRecoveryReason::DeviceRevoked);
        case SessionInvalidationReason::AccountBanned:
        case SessionInvalidationReason::SessionExpired:
        case SessionInvalidationReason::UpgradeRequired: break;
    }
    co_return std::nullopt;
}

}  // namespace qiv
