#include "VPNSystem/Manager/TunnelManagerStoring.h"

namespace qiv {

VPNStatus vpnStatusOf(const TunnelStatus& status, Date now) {
    switch (status.status) {
        case TunnelConnectionStatus::Disconnected: return VPNStatus::disconnected();
        case TunnelConnectionStatus::Connecting: return VPNStatus::connecting();
        case TunnelConnectionStatus::Connected: return VPNStatus::connected(status.connectedDate.value_or(now));
        case TunnelConnectionStatus::Reasserting: return VPNStatus::reasserting();
        case TunnelConnectionStatus::Disconnecting: return VPNStatus::disconnecting();
        case TunnelConnectionStatus::Invalid: break;
    }
    return VPNStatus::invalid();
}

}  // namespace qiv
