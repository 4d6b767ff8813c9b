#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/VPN/ConnectStage.h"

#include <QCoro/QCoroTask>

namespace qiv {

// How the connect use case reaches the user during one attempt. Both are
// called from the use case's own task.
class ConnectInteraction {
public:
    virtual ~ConnectInteraction() = default;

    // The application's permission explanation: true to go on. Throws
    // CancelledError once `token` is cancelled.
    virtual QCoro::Task<bool> confirmVPNPermissionPrompt(CancelToken token) = 0;
    virtual void onStage(const ConnectStage& stage) = 0;
};

}  // namespace qiv
