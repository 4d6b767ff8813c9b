#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"
#include "DataKit/Records/PinRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The node catalogue of "/app/v1/nodes" and the records that carry a node.
// Vocabulary words (region, route type, area code, load level) are kept
// exactly as sent; only the mappings to the domain read them. Decode-only.
namespace qiv {

// One VPN node; also the node of a tunnel profile and of a pin reply.
struct NodeDTO {
    std::string nodeId;
    std::string name;
    std::string countryCode;  // as sent; the mapping writes it in capitals
    std::string city;
    std::optional<std::string> cityName;
    std::string region;
    std::optional<std::string> routeType;
    std::optional<std::string> areaCode;
    std::optional<std::string> provinceCode;
    std::optional<std::string> provinceName;
    bool available{};
    std::optional<std::int64_t> loadPct;
    std::optional<std::int64_t> latencyMs;
    std::optional<std::string> loadLevel;
    std::vector<std::string> tags;
    std::int64_t sort{};

    static NodeDTO decode(const JSONObjectReader& reader);

    bool operator==(const NodeDTO&) const = default;
};

// One country of the catalogue.
struct CountrySummaryDTO {
    std::string countryCode;
    std::string region;
    std::int64_t nodeCount{};
    std::optional<std::string> countryName;
    std::optional<std::int64_t> sort;
    std::optional<std::string> routeType;
    std::optional<bool> hasAreas;
    std::optional<std::int64_t> provinceCount;
    std::optional<std::int64_t> minLatencyMs;
    std::optional<std::string> loadLevel;

    static CountrySummaryDTO decode(const JSONObjectReader& reader);

    bool operator==(const CountrySummaryDTO&) const = default;
};

// The catalogue's own counts; decoded and compared, never carried further.
struct CatalogStatsDTO {
    std::int64_t countryCount{};
    std::int64_t nodeCount{};

    static CatalogStatsDTO decode(const JSONObjectReader& reader);

    bool operator==(const CatalogStatsDTO&) const = default;
};

struct NodeCatalogDTO {
    std::optional<std::string> pinnedNodeId;
    std::vector<CountrySummaryDTO> countries;
    std::vector<NodeDTO> nodes;
    std::optional<CatalogStatsDTO> stats;
    std::optional<PinnedScopeDTO> pinned;
    Date updatedAt{};

    static NodeCatalogDTO decode(const JSONObjectReader& reader);

    bool operator==(const NodeCatalogDTO&) const = default;
};

// The reply to pinning (PUT "/app/v1/me/pinned-node"). It lives with the node
// records because it carries a whole node; the pin body is in PinRecords.h.
struct PinNodeResultDTO {
    std::optional<std::string> pinnedNodeId;
    NodeDTO node;
    std::optional<PinnedScopeDTO> pinned;

    static PinNodeResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const PinNodeResultDTO&) const = default;
};

}  // namespace qiv
