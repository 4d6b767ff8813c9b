#pragma once

#include "DomainKit/VPN/Pinning.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qiv {

// The last known pin of an account. `scope` absent means the account is known
// to have no pin (automatic selection); an absent CachedPinnedScope means the
// pin is not known.
struct CachedPinnedScope {
    std::optional<PinnedScope> scope;

    bool operator==(const CachedPinnedScope&) const = default;
};

// Keeps the last known pin of the signed-in account across launches. No
// operation throws.
class PinnedScopeCache {
public:
    virtual ~PinnedScopeCache() = default;

    // None unless the stored session is `accountId`'s and its pin is known.
    virtual QCoro::Task<std::optional<CachedPinnedScope>> read(std::string accountId) = 0;
    // Kept only for the stored session's account; anything else changes nothing.
    virtual QCoro::Task<void> save(std::string accountId, std::optional<PinnedScope> scope) = 0;
    virtual QCoro::Task<void> clear() = 0;
};

}  // namespace qiv
