#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/DeviceList.h"

#include <QCoro/QCoroTask>

namespace qiv {

// The account's devices in display order: this computer first, then the
// others by last activity, newest first; equal ones keep the server's order.
class ListDevicesUseCase {
public:
    explicit ListDevicesUseCase(AccountRepository& account) : account_(&account) {}

    QCoro::Task<DeviceList> operator()(CancelToken token = {}) const;
    static DeviceList inDisplayOrder(DeviceList list);

private:
    AccountRepository* account_;
};

}  // namespace qiv
