#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/VPN/TunnelAuthorizationStatus.h"
#include "VPNSystem/Extension/SystemExtensionRecord.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace qiv {

// What the tunnel controller asks of the system about the tunnel program.
class SystemExtensionControlling {
public:
    virtual ~SystemExtensionControlling() = default;

    // The installed copies; nothing when the system gave no answer in time.
    virtual QCoro::Task<std::optional<std::vector<SystemExtensionRecord>>> queryRecords() = 0;
    // Installs or replaces the program and gives the resulting approval;
    // `onStateChange` hears the states on the way. Cancelling `token` ends the
    // wait at once with awaitingApproval.
    virtual QCoro::Task<SystemExtensionApproval> activate(std::function<void(SystemExtensionApproval)> onStateChange,
                                                          CancelToken token) = 0;
};

}  // namespace qiv
