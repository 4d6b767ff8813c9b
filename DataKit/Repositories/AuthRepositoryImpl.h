#pragma once

#include "CoreKit/DeviceIdentity.h"
#include "DataKit/API/APIClient.h"
#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Repositories/DeviceSignIn.h"
#include "DataKit/Repositories/SessionTerminator.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Account/AuthRepository.h"

#include <functional>

namespace qiv {

// The authentication port over the backend client. Keeps nothing of its own:
// every effect is a change of the session store. `sessionStore` and
// `deviceIdentity` must be the ones `client` holds, and all three must outlive
// the repository and its calls.
class AuthRepositoryImpl final : public AuthRepository {
public:
    // `now` is the clock of the local validity checks; by default the
    // client's server-corrected clock.
    AuthRepositoryImpl(APIClient& client, SessionStore& sessionStore, DeviceIdentity& deviceIdentity,
                       DeviceMetaDTO deviceMeta, std::function<Date()> now = {});

    // DeviceSignIn, result and failures unchanged.
    QCoro::Task<AuthOutcome> signInWithDevice(CancelToken token = {}) override;
    // Both sign-ins store their session only while the store's generation is
    // still the one read before the request; otherwise sessionChanged.
    // deviceIdentityUnavailable when the device key cannot be read (nothing is sent).
    QCoro::Task<UserProfile> loginWithEmail(std::string email, std::string password, CancelToken token = {}) override;
    QCoro::Task<void> requestPasswordReset(std::string email, CancelToken token = {}) override;
    QCoro::Task<UserProfile> confirmPasswordReset(std::string email, std::string code, std::string newPassword,
                                                  CancelToken token = {}) override;
    // None without a stored session (nothing sent). First settles a pending account deletion without waiting (completed
    // gives none; a ban is thrown; anything else goes on with the stored
    // session). Then a session whose refresh token is valid is usable with no
    // request; otherwise one token refresh for it: renewed gives usable; tokens
    // refused (validation, business, unauthenticated, sessionExpired) drops them
    // and gives expiredDeviceValid; every other failure is thrown. An
    // unreadable store throws deviceIdentityUnavailable.
    QCoro::Task<LocalSessionCheck> confirmLocalSession(CancelToken token = {}) override;

    // deviceIdentityUnavailable when the identity cannot be rotated.
    QCoro::Task<void> rotateDeviceIdentity() override;
    // The logout runner's failures unchanged.
    QCoro::Task<void> logout() override;
    QCoro::Task<bool> hasSession() override;
    QCoro::Task<std::optional<SessionRecoveryReason>> pendingRecovery() override;
    // These four report a store that cannot be read or written as deviceIdentityUnavailable.
    QCoro::Task<SessionRecoveryReason> recordPendingRecovery(SessionRecoveryReason reason) override;
    QCoro::Task<SessionRecoveryReason> abandonSession(SessionRecoveryReason reason) override;
    QCoro::Task<std::optional<std::string>> lastKnownAccountId() override;
    QCoro::Task<bool> hasEverSignedIn() override;
    QCoro::Task<std::optional<AccountDeletionNotice>> pendingRecoveryNotice() override;
    QCoro::Task<std::optional<UserProfile>> currentUserCached() override;

private:
    QCoro::Task<std::optional<StoredSession>> resolvePendingDeletion();

    APIClient& client_;
    SessionStore& sessionStore_;
    DeviceIdentity& deviceIdentity_;
    DeviceMetaDTO deviceMeta_;
    DeviceSignIn deviceSignIn_;
    std::function<Date()> now_;
    // The cold-start confirmation never waits; a logout never sleeps.
    TimerSleeper sleeper_;
    SessionTerminator terminator_;
};

}  // namespace qiv
