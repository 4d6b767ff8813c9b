#include "DataKit/Repositories/AccountRepositoryImpl.h"

#include "DataKit/API/Endpoints/AccountEndpoints.h"
#include "DataKit/Mappings/AccountServiceMappings.h"

namespace qiv {

AccountRepositoryImpl::AccountRepositoryImpl(APIClient& client, SessionStore& sessionStore)
    : client_(client), sessionStore_(sessionStore) {}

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

}  // namespace qiv
