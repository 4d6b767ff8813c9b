#include "DataKit/Stores/SessionPinnedScopeCache.h"

#include "DataKit/Mappings/VPNMappings.h"
#include "DataKit/Records/PinRecords.h"

namespace qiv {

QCoro::Task<std::optional<CachedPinnedScope>> SessionPinnedScopeCache::read(std::string accountId) {
    const std::optional<CachedPinnedScopeRecord> record = store_.cachedPinnedScope(accountId);
    if (!record) co_return std::nullopt;
    // A record without a scope is the known absence of a pin, not "unknown".
    if (!record->scope) co_return CachedPinnedScope{};
    co_return CachedPinnedScope{toDomain(*record->scope)};
}

QCoro::Task<void> SessionPinnedScopeCache::save(std::string accountId, std::optional<PinnedScope> scope) {
    std::optional<PinnedScopeDTO> record;
    if (scope) record = fromDomain(*scope);
    // A pin of another account than the stored session's is not kept.
    (void)store_.updatePinnedScope(accountId, std::move(record));
    co_return;
}

QCoro::Task<void> SessionPinnedScopeCache::clear() {
    store_.clearPinnedScope();
    co_return;
}

}  // namespace qiv
