#include "DomainKit/VPN/RenewTunnelProfileUseCase.h"

namespace qiv {

QCoro::Task<RenewTunnelProfileUseCase::Outcome> RenewTunnelProfileUseCase::operator()(CancelToken token) {
    const VPNStatus status = co_await controller_.currentStatus();
    const std::optional<ActiveTunnelSummary> summary = co_await controller_.activeTunnelSummary();
    if (!status.isConnected() || !summary) co_return Outcome::NotConnected;
    token.throwIfCancelled();

    const UserProfile user = co_await account_.fetchProfile(token);
    if (!summary->accountId || *summary->accountId != user.uid) co_return Outcome::OtherAccount;

    // Asked the way the running profile was: a pinned tunnel stays on its pin; an automatic one is kept on
    // its node by the backend, so nothing is excluded.
    const TunnelRequest request =
        summary->matchMode == TunnelMode::Pinned ? TunnelRequest::pinned() : TunnelRequest::automatic();
    TunnelProfile profile = co_await nodes_.fetchTunnelProfile(request, user.uid, token);
    token.throwIfCancelled();
    if (profile.node.nodeId != summary->nodeId) co_return Outcome::NodeChanged;
    // Asked for this account, as the running profile was: the tunnel checks that the two match.
    if (!profile.accountId) profile.accountId = user.uid;
    const bool applied = co_await controller_.updateActiveProfile(std::move(profile), summary->generation);
    co_return applied ? Outcome::Renewed : Outcome::NotApplied;
}

QCoro::Task<bool> ReconcileTunnelAccountUseCase::operator()(std::optional<std::string> accountId) {
    const std::optional<ActiveTunnelSummary> summary = co_await controller_.activeTunnelSummary();
    if (!summary) co_return false;
    if (accountId && summary->accountId == accountId) co_return false;
    co_await controller_.disconnect();
    co_return true;
}

}  // namespace qiv
