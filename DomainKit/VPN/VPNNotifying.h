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
    // is not above zero, or notifications not allowed, give false. A notifier
    // that cannot schedule keeps the default: false.
    virtual QCoro::Task<bool> schedule(VPNNotificationContent content, double afterSeconds) {
        (void)content;
        (void)afterSeconds;
        co_return false;
    }
    // Withdraws a scheduled notification that has not been shown yet; by default nothing.
    virtual QCoro::Task<void> cancelScheduled(std::string identifier) {
        (void)identifier;
        co_return;
    }
    // Takes shown notifications away; by default nothing.
    virtual QCoro::Task<void> removeDelivered(std::vector<std::string> identifiers) {
        (void)identifiers;
        co_return;
    }
};

}  // namespace qiv
