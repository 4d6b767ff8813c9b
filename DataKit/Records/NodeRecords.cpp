#include "DataKit/Records/NodeRecords.h"

namespace qiv {

NodeDTO NodeDTO::decode(const JSONObjectReader& reader) {
    NodeDTO record;
    record.nodeId = reader.required<std::string>("nodeId");
    record.name = reader.required<std::string>("name");
    record.countryCode = reader.required<std::string>("countryCode");
    record.city = reader.required<std::string>("city");
    record.cityName = reader.optional<std::string>("cityName");
    record.region = reader.required<std::string>("region");
    record.routeType = reader.optional<std::string>("routeType");
    record.areaCode = reader.optional<std::string>("areaCode");
    record.provinceCode = reader.optional<std::string>("provinceCode");
    record.provinceName = reader.optional<std::string>("provinceName");
    record.available = reader.required<bool>("available");
    record.loadPct = reader.optional<std::int64_t>("loadPct");
    record.latencyMs = reader.optional<std::int64_t>("latencyMs");
    record.loadLevel = reader.optional<std::string>("loadLevel");
    record.tags = reader.required<std::vector<std::string>>("tags");
    record.sort = reader.required<std::int64_t>("sort");
    return record;
}

CountrySummaryDTO CountrySummaryDTO::decode(const JSONObjectReader& reader) {
    CountrySummaryDTO record;
    record.countryCode = reader.required<std::string>("countryCode");
    record.region = reader.required<std::string>("region");
    record.nodeCount = reader.required<std::int64_t>("nodeCount");
    record.countryName = reader.optional<std::string>("countryName");
    record.sort = reader.optional<std::int64_t>("sort");
    record.routeType = reader.optional<std::string>("routeType");
    record.hasAreas = reader.optional<bool>("hasAreas");
    record.provinceCount = reader.optional<std::int64_t>("provinceCount");
    record.minLatencyMs = reader.optional<std::int64_t>("minLatencyMs");
    record.loadLevel = reader.optional<std::string>("loadLevel");
    return record;
}

CatalogStatsDTO CatalogStatsDTO::decode(const JSONObjectReader& reader) {
    return {reader.required<std::int64_t>("countryCount"), reader.required<std::int64_t>("nodeCount")};
}

NodeCatalogDTO NodeCatalogDTO::decode(const JSONObjectReader& reader) {
    NodeCatalogDTO record;
    record.pinnedNodeId = reader.optional<std::string>("pinnedNodeId");
    record.countries = reader.required<std::vector<CountrySummaryDTO>>("countries");
    record.nodes = reader.required<std::vector<NodeDTO>>("nodes");
    record.stats = reader.optional<CatalogStatsDTO>("stats");
    record.pinned = reader.optional<PinnedScopeDTO>("pinned");
    record.updatedAt = reader.required<Date>("updatedAt");
    return record;
}

PinNodeResultDTO PinNodeResultDTO::decode(const JSONObjectReader& reader) {
    PinNodeResultDTO record;
    record.pinnedNodeId = reader.optional<std::string>("pinnedNodeId");
    record.node = reader.required<NodeDTO>("node");
    record.pinned = reader.optional<PinnedScopeDTO>("pinned");
    return record;
}

}  // namespace qiv
