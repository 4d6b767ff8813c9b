#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/AuthOutcome.h"
#include "DomainKit/Account/LocalSessionCheck.h"
#include "DomainKit/Account/SessionRecoveryReason.h"
#include "DomainKit/Account/UserProfile.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qiv {

// Signing this computer in, by its device or with an e-mail address, and
// keeping the stored session usable. Every operation throws DomainError, or
// CancelledError once `token` is cancelled (a cancelled sign-in stores nothing). A
// sign-in whose answer arrives after another session was stored meanwhile
// keeps that other session and throws sessionChanged.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    // Signs the device in without user input.
    virtual QCoro::Task<AuthOutcome> signInWithDevice(CancelToken token = {}) = 0;
    // A new device identity; a session bound to the old one is dropped.
    virtual QCoro::Task<void> rotateDeviceIdentity() = 0;
    virtual QCoro::Task<UserProfile> loginWithEmail(std::string email, std::string password,
                                                    CancelToken token = {}) = 0;
    // Has the server e-mail a reset code; needs no session.
    virtual QCoro::Task<void> requestPasswordReset(std::string email, CancelToken token = {}) = 0;
    // Sets the new password with the e-mailed code and signs this device in to that account.
    virtual QCoro::Task<UserProfile> confirmPasswordReset(std::string email, std::string code, std::string newPassword,
                                                          CancelToken token = {}) = 0;
    // Logs this device out on the backend and ends the local session.
    virtual QCoro::Task<void> logout() = 0;
    // Whether the session kept from the last run can still be used.
    virtual QCoro::Task<LocalSessionCheck> confirmLocalSession(CancelToken token = {}) = 0;
    // A session is stored whose refresh token is still valid; no request.
    virtual QCoro::Task<bool> hasSession() = 0;
    virtual QCoro::Task<std::optional<SessionRecoveryReason>> pendingRecovery() = 0;
    // The reason already pending, if any, else `reason`.
    virtual QCoro::Task<SessionRecoveryReason> recordPendingRecovery(SessionRecoveryReason reason) = 0;
    // Drops the local session and enters recovery; the reason now pending.
    virtual QCoro::Task<SessionRecoveryReason> abandonSession(SessionRecoveryReason reason) = 0;
    virtual QCoro::Task<std::optional<std::string>> lastKnownAccountId() = 0;
    virtual QCoro::Task<bool> hasEverSignedIn() = 0;
    // Only while a recovery reason is pending.
    virtual QCoro::Task<std::optional<AccountDeletionNotice>> pendingRecoveryNotice() = 0;
    // The stored session's profile; no request.
    virtual QCoro::Task<std::optional<UserProfile>> currentUserCached() = 0;
};

}  // namespace qiv
