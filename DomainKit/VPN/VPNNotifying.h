#pragma once

#include "DomainKit/VPN/VPNNotificationContent.h"

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

namespace qiv {

// The VPN feature's notifications. Nothing here fails: a notification that
// may not or cannot be shown is dropped.
class VPNNotifying {
public:
    virtual ~VPNNotifying() = default;

    // Shows it now, when notifications are allowed.
    virtual QCoro::Task<void> post(VPNNotificationContent content) = 0;
    // Shows it after `afterSeconds`; true when it was scheduled. A delay that
    // is not above zero, or notifications not allowed, give false.
    virtual QCoro::Task<bool> schedule(VPNNotificationContent content, double afterSeconds) = 0;
    // Withdraws a scheduled notification that has not been shown yet.
    virtual QCoro::Task<void> cancelScheduled(std::string identifier) = 0;
    // Takes shown notifications away.
    virtual QCoro::Task<void> removeDelivered(std::vector<std::string> identifiers) = 0;
};

}  // namespace qiv
