#pragma once

#include "DomainKit/VPN/Pinning.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qiv {

// One stored answer about an account's pin; `scope` absent means the account
// was known to have no pin.
struct CachedPinnedScope {
    std::optional<PinnedScope> scope;

    bool operator==(const CachedPinnedScope&) const = default;
};

// The last pin the backend reported, per account, for when it cannot be asked.
// None of the operations fails.
class PinnedScopeCache {
public:
    virtual ~PinnedScopeCache() = default;

    // None when nothing is stored for that account.
    virtual QCoro::Task<std::optional<CachedPinnedScope>> read(std::string accountId) = 0;
    // `scope` none: the account has no pin.
    virtual QCoro::Task<void> save(std::string accountId, std::optional<PinnedScope> scope) = 0;
    virtual QCoro::Task<void> clear() = 0;
};

}  // namespace qiv
