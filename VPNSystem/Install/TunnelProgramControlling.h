#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/VPN/TunnelAuthorizationStatus.h"
#include "VPNSystem/Install/TunnelProgramRecord.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace qiv {

// What the tunnel controller asks of the system about the tunnel program.
class TunnelProgramControlling {
public:
    virtual ~TunnelProgramControlling() = default;

    // The installed copies; nothing when the system gave no answer in time.
    virtual QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() = 0;
    // Installs or replaces the program and gives the resulting approval;
    // `onStateChange` hears the states on the way. Cancelling `token` ends the
    // wait at once with awaitingApproval.
    virtual QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)> onStateChange,
                                                        CancelToken token) = 0;
};

}  // namespace qiv
