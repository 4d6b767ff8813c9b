#include "DomainKit/VPN/NodeAreas.h"

#include <algorithm>

namespace qiv {

std::vector<ProvinceSummary> NodeAreas::allProvinces() const {
    std::vector<ProvinceSummary> provinces;
    for (const AreaSummary& area : areas)
        provinces.insert(provinces.end(), area.provinces.begin(), area.provinces.end());
    return provinces;
}

NodeAreas NodeAreas::sortedByAreaOrder() const {
    NodeAreas sorted = *this;
    // The enumeration's order is the display order.
    std::stable_sort(sorted.areas.begin(), sorted.areas.end(), [](const AreaSummary& a, const AreaSummary& b) {
        return static_cast<int>(a.areaCode) < static_cast<int>(b.areaCode);
    });
    return sorted;
}

std::optional<ProvinceSummary> NodeAreas::fastestSelectableProvince() const {
    std::optional<ProvinceSummary> firstSelectable;
    std::optional<ProvinceSummary> best;
    for (const ProvinceSummary& province : allProvinces()) {
        if (province.nodeCount < 1 || province.loadLevel == LoadLevel::Maintenance) continue;
        if (!firstSelectable) firstSelectable = province;
        if (!province.minLatencyMs) continue;
        if (!best || *province.minLatencyMs < *best->minLatencyMs) best = province;
    }
    return best ? best : firstSelectable;
}

}  // namespace qiv
