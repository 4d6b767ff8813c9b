#include "DomainKit/Account/KickDeviceUseCase.h"

#include "DomainKit/Account/AccountTexts.h"
#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<void> KickDeviceUseCase::operator()(Device device, CancelToken token) const {
    if (device.isCurrent) throw DomainError::validation(AccountTexts::cannotKickCurrentDevice);
    co_await account_->kickDevice(std::move(device.deviceId), std::move(token));
}

}  // namespace qiv
