#pragma once

#include "DomainKit/VPN/ProtectionScope.h"
#include "DomainKit/VPN/RecentNodeEntry.h"

#include <optional>
#include <vector>

namespace qiv {

// The VPN feature's small local state, kept across restarts. The feature
// decides what to keep; a store only persists what it is given. Nothing here
// fails: unreadable state reads as none, and the next save replaces it.
class VPNLocalStoring {
public:
    virtual ~VPNLocalStoring() = default;

    // Empty when nothing (readable) is stored.
    virtual std::vector<RecentNodeEntry> loadRecentNodes() const = 0;
    // Replaces the stored list.
    virtual void saveRecentNodes(const std::vector<RecentNodeEntry>& entries) = 0;
    virtual std::optional<ProtectionScope> loadLastScope() const = 0;
    virtual void saveLastScope(ProtectionScope scope) = 0;
    // Forgets both.
    virtual void clear() = 0;
};

}  // namespace qiv
