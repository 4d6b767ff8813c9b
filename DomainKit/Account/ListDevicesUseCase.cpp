#include "DomainKit/Account/ListDevicesUseCase.h"

#include <algorithm>

namespace qiv {

DeviceList ListDevicesUseCase::inDisplayOrder(DeviceList list) {
    std::stable_sort(list.devices.begin(), list.devices.end(), [](const Device& a, const Device& b) {
        if (a.isCurrent != b.isCurrent) return a.isCurrent;
        return a.lastActiveAt > b.lastActiveAt;
    });
    return list;
}

QCoro::Task<DeviceList> ListDevicesUseCase::operator()(CancelToken token) const {
    co_return inDisplayOrder(co_await account_->listDevices(std::move(token)));
}

}  // namespace qiv
