#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/VPN/Node.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// One province of an area; it always has a load level.
struct ProvinceSummary {
    std::string provinceCode;
    std::string name;
    std::int64_t nodeCount = 0;
    std::optional<std::int64_t> minLatencyMs;
    LoadLevel loadLevel = LoadLevel::Unknown;

    bool operator==(const ProvinceSummary&) const = default;
};

// One area of a country with its provinces; it always has a code.
struct AreaSummary {
    AreaCode areaCode = AreaCode::Unknown;
    std::string name;
    std::vector<ProvinceSummary> provinces;

    bool operator==(const AreaSummary&) const = default;
};

// The areas and provinces of one country.
struct NodeAreas {
    std::string countryCode;  // upper case
    std::int64_t provinceCount = 0;
    std::int64_t nodeCount = 0;
    std::vector<AreaSummary> areas;
    Date updatedAt{};

    // The provinces of every area, area after area, each in its order.
    std::vector<ProvinceSummary> allProvinces() const;
    // The same areas by area code (east, south, north, central, southwest,
    // northwest, northeast, unknown); equal codes keep their order.
    NodeAreas sortedByAreaOrder() const;
    // Among the provinces with nodes and not in maintenance, the one with the
    // lowest latency (the first on ties); one without latency never beats one
    // with. With no latency at all, the first such province; none when none.
    std::optional<ProvinceSummary> fastestSelectableProvince() const;

    bool operator==(const NodeAreas&) const = default;
};

}  // namespace qiv
