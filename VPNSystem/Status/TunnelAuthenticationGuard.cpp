#include "VPNSystem/Status/TunnelAuthenticationGuard.h"

#include "CoreKit/Async/WithTimeout.h"
#include "DomainKit/DomainError.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"

#include <algorithm>

namespace qiv {

TunnelAuthenticationGuard::TunnelAuthenticationGuard(OwnTunnelStateReading& managers, int attempts, Sleeper& sleeper)
    : TunnelAuthenticationGuard(managers, attempts, sleeper, [&sleeper](CancelToken token) {
          return sleeper.sleep(defaultPause, std::move(token));
      }) {}

TunnelAuthenticationGuard::TunnelAuthenticationGuard(OwnTunnelStateReading& managers, int attempts, Sleeper& sleeper,
                                                     Pause pause)
    : managers_(managers), attempts_(std::max(attempts, 1)), sleeper_(sleeper), pause_(std::move(pause)) {}

bool TunnelAuthenticationGuard::isDown(const OwnTunnelState& state) {
    if (state.status != VPNStatus::Kind::Disconnected && state.status != VPNStatus::Kind::Invalid) return false;
    const auto meta = TunnelProviderMeta::read(state.providerConfiguration);
    // What the controller leaves once the configuration is withdrawn; missing
    // metadata proves nothing.
    return meta && meta->formatVersion() == TunnelConfigPayload::currentVersion && !meta->configId() &&
           !meta->payloadSHA256();
}

QCoro::Task<void> TunnelAuthenticationGuard::confirm(CancelToken token) const {
    for (int read = 1; read <= attempts_; ++read) {
        token.throwIfCancelled();
        std::optional<OwnTunnelState> state;
        try {
            state = co_await withTimeout<std::optional<OwnTunnelState>>(
                sleeper_, readLimit, [this](CancelToken t) { return managers_.readOwn(std::move(t)); }, token);
        } catch (const CancelledError&) {
            if (token.isCancelled()) throw;
            // The reader gave up on its own: nothing was learnt.
            throw DomainError::vpnConfigurationFailed(unreadableText);
        } catch (...) {
            // The reader's own failure is no text for the user.
            throw DomainError::vpnConfigurationFailed(unreadableText);
        }
        if (!state || isDown(*state)) co_return;
        if (read < attempts_) co_await pause_(token);
    }
    throw DomainError::vpnConfigurationFailed(stillUpText);
}

}  // namespace qiv
