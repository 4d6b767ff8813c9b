#include "MacVPNSystem/Program/ManagerOwnTunnelStateReader.h"

namespace qiv {

VPNStatus::Kind ManagerOwnTunnelStateReader::kindOf(TunnelConnectionStatus status) {
    using Kind = VPNStatus::Kind;
    switch (status) {
        case TunnelConnectionStatus::Invalid: return Kind::Invalid;
        case TunnelConnectionStatus::Disconnected: return Kind::Disconnected;
        case TunnelConnectionStatus::Connecting: return Kind::Connecting;
        case TunnelConnectionStatus::Connected: return Kind::Connected;
        case TunnelConnectionStatus::Reasserting: return Kind::Reasserting;
        case TunnelConnectionStatus::Disconnecting: return Kind::Disconnecting;
    }
    return Kind::Invalid;
}

QCoro::Task<std::optional<OwnTunnelState>> ManagerOwnTunnelStateReader::readOwn(CancelToken token) {
    token.throwIfCancelled();
    const std::shared_ptr<TunnelManagerHandle> handle = co_await managers_.loadOwn();
    token.throwIfCancelled();
    if (!handle) co_return std::nullopt;
    const auto session = handle->session();
    co_return OwnTunnelState{session ? kindOf(session->status()) : VPNStatus::Kind::Invalid,
                             handle->providerConfiguration()};
}

}  // namespace qiv
