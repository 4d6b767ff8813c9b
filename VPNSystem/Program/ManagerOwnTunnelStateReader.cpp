#include "VPNSystem/Program/ManagerOwnTunnelStateReader.h"

namespace qiv {

VPNStatus::Kind ManagerOwnTunnelStateReader::kindOf(TunnelConnectionStatus status) {
    return vpnStatusOf({status, std::nullopt}, Date{}).kind();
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
