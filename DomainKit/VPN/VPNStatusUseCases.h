#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "DomainKit/VPN/ExitIP.h"
#include "DomainKit/VPN/NodeRepository.h"
#include "DomainKit/VPN/VPNController.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace qiv {

// Hands out the tunnel's status stream.
class ObserveVPNStatusUseCase {
public:
    explicit ObserveVPNStatusUseCase(VPNController& controller) : controller_(controller) {}
    AsyncStream<VPNStatus> operator()() { return controller_.statusStream(); }

private:
    VPNController& controller_;
};

// The running tunnel's exit IP: none while not connected, when the tunnel's
// line has no place to look it up, or when the tunnel reports no summary (then
// nothing is sent).
class FetchExitIPUseCase {
public:
    FetchExitIPUseCase(NodeRepository& nodes, VPNController& controller) : nodes_(nodes), controller_(controller) {}
    // Throws DomainError when the lookup fails.
    QCoro::Task<std::optional<ExitIP>> operator()(CancelToken token = {});

private:
    NodeRepository& nodes_;
    VPNController& controller_;
};

}  // namespace qiv
