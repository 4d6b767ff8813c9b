#include "DomainKit/Account/PrepareAuthenticationUseCase.h"

#include "DomainKit/Account/AccountTexts.h"
#include "DomainKit/DomainError.h"

namespace qiv {

namespace {

// Holds the port, not the use case, so a temporary use case may start it.
QCoro::Task<void> prepare(VPNController* vpn) {
    co_await vpn->disconnectAndRemoveConfiguration();
    const VPNStatus status = co_await vpn->currentStatus();
    const bool down = status.kind() == VPNStatus::Kind::Disconnected || status.kind() == VPNStatus::Kind::Invalid;
    if (!down) throw DomainError::vpnConfigurationFailed(AccountTexts::vpnNotDown);
}

}  // namespace

QCoro::Task<void> PrepareAuthenticationUseCase::operator()() const {
    return prepare(vpn_);
}

}  // namespace qiv
