#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/NodeRepository.h"
#include "DomainKit/VPN/PinnedScopeCache.h"
#include "DomainKit/VPN/ResolvedTunnelMode.h"

#include <QCoro/QCoroTask>

namespace qiv {

// Chooses automatic or pinned selection for one connect from the account's pin
// on the backend, or from the last pin stored when the backend cannot answer.
class TunnelModeResolver {
public:
    // `forceAuto`: automatic at once; neither the backend nor the cache is
    // asked. Otherwise the backend's answer is stored under the profile's uid
    // (no pin too) before it is used. A failure falls back to the stored pin
    // only with a cache, for the errors fallsBackToCache() accepts, and when
    // something is stored for the account; else the error is thrown unchanged.
    // A cancellation throws CancelledError, never a DomainError.
    static QCoro::Task<ResolvedTunnelMode> resolve(UserProfile profile, NodeRepository& nodes,
                                                   PinnedScopeCache* pinnedScopeCache, bool forceAuto,
                                                   CancelToken token = {});

    // The transient failures: rateLimited, server, unknown, network, decoding.
    static bool fallsBackToCache(const DomainError& error);
};

}  // namespace qiv
