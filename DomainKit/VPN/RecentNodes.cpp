#include "DomainKit/VPN/RecentNodes.h"

namespace qiv {

std::vector<RecentNodeEntry> RecentNodes::inserting(const RecentNodeEntry& entry,
                                                     const std::vector<RecentNodeEntry>& list) {
    std::vector<RecentNodeEntry> result{entry};
    const std::string id = entry.id();
    for (const auto& other : list) {
        if (result.size() >= limit) break;
        if (other.id() != id) result.push_back(other);
    }
    return result;
}

}  // namespace qiv
