#pragma once

#include "CoreKit/DeviceIdentity.h"
#include "DataKit/API/APIClient.h"
#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Repositories/DeviceSignIn.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Account/AuthRepository.h"

namespace qiv {

// The authentication port over the backend client. Keeps nothing of its own:
// every effect is a change of the session store. `sessionStore` and
// `deviceIdentity` must be the ones `client` holds, and all three must outlive
// the repository and its calls.
class AuthRepositoryImpl final : public AuthRepository {
public:
    AuthRepositoryImpl(APIClient& client, SessionStore& sessionStore, DeviceIdentity& deviceIdentity,
                       DeviceMetaDTO deviceMeta);

    // DeviceSignIn, result and failures unchanged.
    QCoro::Task<AuthOutcome> signInWithDevice(CancelToken token = {}) override;
    // Both sign-ins store their session only while the store's generation is
    // still the one read before the request; otherwise sessionChanged.
    // deviceIdentityUnavailable when the device key cannot be read (nothing is sent).
    QCoro::Task<UserProfile> loginWithEmail(std::string email, std::string password, CancelToken token = {}) override;
    QCoro::Task<void> requestPasswordReset(std::string email, CancelToken token = {}) override;
    QCoro::Task<UserProfile> confirmPasswordReset(std::string email, std::string code, std::string newPassword,
                                                  CancelToken token = {}) override;
    // None without a stored session (nothing sent). Otherwise one token refresh
    // for the stored session: renewed gives usable; tokens refused (validation,
    // business, unauthenticated, sessionExpired) drops them and gives
    // expiredDeviceValid; every other failure is thrown. An unreadable store
    // throws deviceIdentityUnavailable.
    QCoro::Task<LocalSessionCheck> confirmLocalSession(CancelToken token = {}) override;

private:
    APIClient& client_;
    SessionStore& sessionStore_;
    DeviceIdentity& deviceIdentity_;
    DeviceMetaDTO deviceMeta_;
    DeviceSignIn deviceSignIn_;
};

}  // namespace qiv
