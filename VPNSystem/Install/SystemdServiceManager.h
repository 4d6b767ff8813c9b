#pragma once

#include "VPNSystem/Install/TunnelServiceManager.h"

#include <QtDBus/QDBusConnection>

namespace qiv {

// systemd's manager on the given bus (the system bus for the application):
// LoadUnit, then the unit's properties, both asynchronous. Any error, an
// unexpected reply or a missing bus gives no answer.
class SystemdServiceManager final : public TunnelServiceManager {
public:
    explicit SystemdServiceManager(QDBusConnection bus);

    QCoro::Task<std::optional<TunnelServiceUnitState>> unitState(std::string unit) override;

private:
    QDBusConnection bus_;
};

}  // namespace qiv
