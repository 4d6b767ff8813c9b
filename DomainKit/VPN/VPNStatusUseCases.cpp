#include "DomainKit/VPN/VPNStatusUseCases.h"

namespace qiv {

QCoro::Task<std::optional<ExitIP>> FetchExitIPUseCase::operator()(CancelToken token) {
    const VPNStatus status = co_await controller_.currentStatus();
    if (!status.isConnected()) co_return std::nullopt;
    const std::optional<ActiveTunnelSummary> summary = co_await controller_.activeTunnelSummary();
    // Only what the tunnel reports decides the target. Without a summary (a tunnel from before a restart)
    // neither host nor line is known, and the backend's own answer would be shown as this tunnel's exit.
    const ExitIPTarget target =
        summary ? summary->exitIPTarget() : ExitIPTarget::resolve(std::nullopt, RouteType::Unknown);
    if (target.kind() == ExitIPTarget::Kind::Hidden) co_return std::nullopt;
    co_return co_await nodes_.fetchExitIP(target, token);
}

}  // namespace qiv
