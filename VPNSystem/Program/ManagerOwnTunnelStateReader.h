#pragma once

#include "VPNSystem/Manager/TunnelManagerStoring.h"
#include "VPNSystem/Status/OwnTunnelStateReading.h"

namespace qiv {

// The own VPN configuration's state as the manager store loads it afresh:
// its session's status and its provider configuration. The store must
// outlive the reader.
class ManagerOwnTunnelStateReader final : public OwnTunnelStateReading {
public:
    explicit ManagerOwnTunnelStateReader(TunnelManagerStoring& managers) : managers_(managers) {}

    // A load already sent is not called off; its answer is dropped when `token` was cancelled meanwhile.
    QCoro::Task<std::optional<OwnTunnelState>> readOwn(CancelToken token) override;

    static VPNStatus::Kind kindOf(TunnelConnectionStatus status);

private:
    TunnelManagerStoring& managers_;
};

}  // namespace qiv
