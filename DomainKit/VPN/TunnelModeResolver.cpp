#include "DomainKit/VPN/TunnelModeResolver.h"

namespace qiv {
namespace {

ResolvedTunnelMode fromBackend(const std::optional<PinnedScope>& pin) {
    if (!pin) return {TunnelMode::Auto, std::nullopt};
    if (pin->scope == PinScope::Node) return {TunnelMode::Pinned, pin->nodeId};
    return {TunnelMode::Pinned, std::nullopt};
}

}  // namespace

bool TunnelModeResolver::fallsBackToCache(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::RateLimited:
        case DomainError::Kind::Server:
        case DomainError::Kind::Unknown:
        case DomainError::Kind::Network:
        case DomainError::Kind::Decoding: return true;
        default: return false;
    }
}

QCoro::Task<ResolvedTunnelMode> TunnelModeResolver::resolve(UserProfile profile, NodeRepository& nodes,
                                                            PinnedScopeCache* pinnedScopeCache, bool forceAuto,
                                                            CancelToken token) {
    if (forceAuto) co_return ResolvedTunnelMode{TunnelMode::Auto, std::nullopt};
    token.throwIfCancelled();

    std::optional<DomainError> failure;
    try {
        std::optional<PinnedScope> pin = co_await nodes.fetchPinnedScope(token);
        if (pinnedScopeCache) co_await pinnedScopeCache->save(profile.uid, pin);
        token.throwIfCancelled();
        co_return fromBackend(pin);
    } catch (const DomainError& error) {
        failure = error;
    }
    // Not a DomainError (a cancellation included): left to propagate above.

    token.throwIfCancelled();
    if (!pinnedScopeCache || !fallsBackToCache(*failure)) throw *failure;
    const std::optional<CachedPinnedScope> cached = co_await pinnedScopeCache->read(profile.uid);
    token.throwIfCancelled();
    if (!cached) throw *failure;
    // A stored pin names no node that can be trusted now: the backend resolves it.
    if (!cached->scope) co_return ResolvedTunnelMode{TunnelMode::Auto, std::nullopt};
    co_return ResolvedTunnelMode{TunnelMode::Pinned, std::nullopt};
}

}  // namespace qiv
