#include "DomainKit/VPN/VPNStatusUseCases.h"

namespace qiv {

QCoro::Task<std::optional<ExitIP>> FetchExitIPUseCase::operator()(CancelToken token) {
    const VPNStatus status = co_await controller_.currentStatus();
    if (!status.isConnected()) co_return std::nullopt;
    const std::optional<ActiveTunnelSummary> summary = co_await controller_.activeTunnelSummary();
    // A tunnel that reports nothing about itself is looked up at the backend, as an outbound line is.
    const ExitIPTarget target = summary ? summary->exitIPTarget() : ExitIPTarget::apiHost();
    if (target.kind() == ExitIPTarget::Kind::Hidden) co_return std::nullopt;
    co_return co_await nodes_.fetchExitIP(target, token);
}

}  // namespace qiv
