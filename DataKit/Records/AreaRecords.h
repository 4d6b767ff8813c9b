#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The areas of one country with their provinces, the reply of
// GET "/app/v1/nodes/areas". Area codes and load levels are kept exactly as
// sent; the mapping to the domain reads them. Decode-only.
namespace qiv {

struct ProvinceSummaryDTO {
    std::string provinceCode;
    std::string name;
    std::int64_t nodeCount{};
    std::optional<std::int64_t> minLatencyMs;
    std::string loadLevel;

    static ProvinceSummaryDTO decode(const JSONObjectReader& reader);

    bool operator==(const ProvinceSummaryDTO&) const = default;
};

struct AreaSummaryDTO {
    std::string areaCode;
    std::string name;
    std::vector<ProvinceSummaryDTO> provinces;  // in the server's order

    static AreaSummaryDTO decode(const JSONObjectReader& reader);

    bool operator==(const AreaSummaryDTO&) const = default;
};

struct NodeAreasDTO {
    std::string countryCode;  // as sent; the mapping writes it in capitals
    std::int64_t provinceCount{};
    std::int64_t nodeCount{};
    std::vector<AreaSummaryDTO> areas;  // in the server's order
    Date updatedAt{};

    static NodeAreasDTO decode(const JSONObjectReader& reader);

    bool operator==(const NodeAreasDTO&) const = default;
};

}  // namespace qiv
