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

    bool operator==(const NodeAreas&) const = default;
};

}  // namespace qiv
