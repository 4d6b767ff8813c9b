#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AuthOutcome.h"
#include "DomainKit/Account/LocalSessionCheck.h"
#include "DomainKit/Account/UserProfile.h"

#include <QCoro/QCoroTask>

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
    virtual QCoro::Task<UserProfile> loginWithEmail(std::string email, std::string password,
                                                    CancelToken token = {}) = 0;
    // Has the server e-mail a reset code; needs no session.
    virtual QCoro::Task<void> requestPasswordReset(std::string email, CancelToken token = {}) = 0;
    // Sets the new password with the e-mailed code and signs this device in to that account.
    virtual QCoro::Task<UserProfile> confirmPasswordReset(std::string email, std::string code, std::string newPassword,
                                                          CancelToken token = {}) = 0;
    // Whether the session kept from the last run can still be used.
    virtual QCoro::Task<LocalSessionCheck> confirmLocalSession(CancelToken token = {}) = 0;
};

}  // namespace qiv
