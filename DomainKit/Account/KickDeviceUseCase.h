#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/Device.h"

#include <QCoro/QCoroTask>

namespace qiv {

// Signs another device of the account out; this computer is refused without a
// request (it leaves by logging out).
class KickDeviceUseCase {
public:
    explicit KickDeviceUseCase(AccountRepository& account) : account_(&account) {}

    QCoro::Task<void> operator()(Device device, CancelToken token = {}) const;

private:
    AccountRepository* account_;
};

}  // namespace qiv
