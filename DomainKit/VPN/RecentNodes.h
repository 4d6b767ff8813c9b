#pragma once

#include "DomainKit/VPN/RecentNodeEntry.h"

#include <cstddef>
#include <vector>

namespace qiv {

// The recent places of the VPN page: newest first, each place once, at most
// `limit`.
struct RecentNodes {
    static constexpr std::size_t limit = 3;

    // `entry` first, then the others of `list` with another id in their order,
    // cut to `limit`.
    static std::vector<RecentNodeEntry> inserting(const RecentNodeEntry& entry,
                                                  const std::vector<RecentNodeEntry>& list);
};

}  // namespace qiv
