#pragma once

#include "DataKit/API/APIClient.h"
#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Repositories/SessionTerminator.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Account/AccountRepository.h"

namespace qiv {

// The account port over the backend client: one request per operation, every
// failure of the client passed on unchanged. `sessionStore` must be the one
// `client` holds; both must outlive the repository and its calls.
class AccountRepositoryImpl final : public AccountRepository {
public:
    // `sleeper` times the wait of a deletion confirmation.
    AccountRepositoryImpl(APIClient& client, SessionStore& sessionStore, DeviceMetaDTO deviceMeta, Sleeper& sleeper);

    // The fetched or bound profile is returned in any case, and kept in the
    // stored session only when it is that session's account.
    QCoro::Task<UserProfile> fetchProfile(CancelToken token = {}) override;
    QCoro::Task<DeviceList> listDevices(CancelToken token = {}) override;
    // The id goes into the path lower-cased and encoded as one segment.
    QCoro::Task<void> kickDevice(std::string deviceId, CancelToken token = {}) override;
    QCoro::Task<UserProfile> bindEmail(std::string email, std::string password, std::optional<std::string> code,
                                       CancelToken token = {}) override;
    QCoro::Task<void> sendEmailBindCode(std::string email, CancelToken token = {}) override;
    QCoro::Task<void> changePassword(std::string oldPassword, std::string newPassword, CancelToken token = {}) override;
    // The runner's failures unchanged.
    QCoro::Task<AccountDeletionStatus> deleteAccount() override;
    QCoro::Task<AccountDeletionStatus> confirmPendingDeletion(CancelToken token = {}) override;
    QCoro::Task<bool> hasPendingDeletion() override;
    QCoro::Task<std::optional<AccountDeletionNotice>> takeDeletionNotice() override;
    QCoro::Task<std::optional<std::string>> currentAccountId() override;

private:
    QCoro::Task<UserProfile> keepProfile(Endpoint<UserProfileDTO> endpoint, CancelToken token);

    APIClient& client_;
    SessionStore& sessionStore_;
    SessionTerminator terminator_;
};

}  // namespace qiv
