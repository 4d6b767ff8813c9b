#include "DataKit/Repositories/AccountRepositoryImpl.h"

#include "DataKit/API/Endpoints/AccountEndpoints.h"
#include "DataKit/Mappings/AccountServiceMappings.h"

namespace qiv {

namespace {

AccountDeletionStatus statusOf(SessionTerminator::RunResult result) {
    return result == SessionTerminator::RunResult::Completed ? AccountDeletionStatus::Deleted
                                                             : AccountDeletionStatus::AwaitingConfirmation;
}

}  // namespace

AccountRepositoryImpl::AccountRepositoryImpl(APIClient& client, SessionStore& sessionStore, DeviceMetaDTO deviceMeta,
                                             Sleeper& sleeper)
    : client_(client),
      sessionStore_(sessionStore),
      terminator_(client, sessionStore, client.sessionEvents(), client.timeOffset(), sleeper,
                  DeviceSignIn(client, sessionStore, client.deviceIdentity(), std::move(deviceMeta))) {}

QCoro::Task<UserProfile> AccountRepositoryImpl::keepProfile(Endpoint<UserProfileDTO> endpoint, CancelToken token) {
    const UserProfileDTO record = co_await client_.send(std::move(endpoint), std::move(token));
    // A profile of another account than the stored session's is only returned.
    (void)sessionStore_.updateUser(record);
    co_return toDomain(record);
}

QCoro::Task<UserProfile> AccountRepositoryImpl::fetchProfile(CancelToken token) {
    co_return co_await keepProfile(APIEndpoints::getMe(), std::move(token));
}

QCoro::Task<DeviceList> AccountRepositoryImpl::listDevices(CancelToken token) {
    const DeviceListDTO record = co_await client_.send(APIEndpoints::listDevices(), std::move(token));
    co_return toDomain(record);
}

QCoro::Task<void> AccountRepositoryImpl::kickDevice(std::string deviceId, CancelToken token) {
    co_await client_.send(APIEndpoints::kickDevice(deviceId), std::move(token));
}

QCoro::Task<UserProfile> AccountRepositoryImpl::bindEmail(std::string email, std::string password,
                                                          std::optional<std::string> code, CancelToken token) {
    co_return co_await keepProfile(
        APIEndpoints::bindEmail(BindEmailRequestDTO{std::move(email), std::move(password), std::move(code)}),
        std::move(token));
}

QCoro::Task<void> AccountRepositoryImpl::sendEmailBindCode(std::string email, CancelToken token) {
    co_await client_.send(APIEndpoints::sendEmailBindCode(EmailBindCodeRequestDTO{std::move(email)}), std::move(token));
}

QCoro::Task<void> AccountRepositoryImpl::changePassword(std::string oldPassword, std::string newPassword,
                                                        CancelToken token) {
    co_await client_.send(
        APIEndpoints::changePassword(ChangePasswordRequestDTO{std::move(oldPassword), std::move(newPassword)}),
        std::move(token));
}

QCoro::Task<AccountDeletionStatus> AccountRepositoryImpl::deleteAccount() {
    co_return statusOf(co_await terminator_.run(SessionTerminationOperation::DeleteAccount));
}

QCoro::Task<AccountDeletionStatus> AccountRepositoryImpl::confirmPendingDeletion(CancelToken token) {
    co_return statusOf(co_await terminator_.confirmPendingDeletion(true, std::move(token)));
}

QCoro::Task<bool> AccountRepositoryImpl::hasPendingDeletion() {
    co_return sessionStore_.hasPendingDeletion();
}

QCoro::Task<std::optional<AccountDeletionNotice>> AccountRepositoryImpl::takeDeletionNotice() {
    co_return sessionStore_.takeDeletionNotice();
}

QCoro::Task<std::optional<std::string>> AccountRepositoryImpl::currentAccountId() {
    const std::optional<StoredSession> session = sessionStore_.current();
    co_return session ? session->accountId() : std::nullopt;
}

}  // namespace qiv
