#pragma once

#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/VPN/PinnedScopeCache.h"

namespace qiv {

// The pinned-scope cache kept inside the stored session record, which binds
// the pin to that session's account: it survives relaunches with the session,
// follows a new session of the same account and goes with the session. Holds
// nothing itself; `store` must outlive it.
class SessionPinnedScopeCache final : public PinnedScopeCache {
public:
    explicit SessionPinnedScopeCache(SessionStore& store) : store_(store) {}

    QCoro::Task<std::optional<CachedPinnedScope>> read(std::string accountId) override;
    QCoro::Task<void> save(std::string accountId, std::optional<PinnedScope> scope) override;
    QCoro::Task<void> clear() override;

private:
    SessionStore& store_;
};

}  // namespace qiv
