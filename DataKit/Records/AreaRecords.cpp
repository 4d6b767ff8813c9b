#include "DataKit/Records/AreaRecords.h"

namespace qiv {

ProvinceSummaryDTO ProvinceSummaryDTO::decode(const JSONObjectReader& reader) {
    ProvinceSummaryDTO record;
    record.provinceCode = reader.required<std::string>("provinceCode");
    record.name = reader.required<std::string>("name");
    record.nodeCount = reader.required<std::int64_t>("nodeCount");
    record.minLatencyMs = reader.optional<std::int64_t>("minLatencyMs");
    record.loadLevel = reader.required<std::string>("loadLevel");
    return record;
}

AreaSummaryDTO AreaSummaryDTO::decode(const JSONObjectReader& reader) {
    AreaSummaryDTO record;
    record.areaCode = reader.required<std::string>("areaCode");
    record.name = reader.required<std::string>("name");
    record.provinces = reader.required<std::vector<ProvinceSummaryDTO>>("provinces");
    return record;
}

NodeAreasDTO NodeAreasDTO::decode(const JSONObjectReader& reader) {
    NodeAreasDTO record;
    record.countryCode = reader.required<std::string>("countryCode");
    record.provinceCount = reader.required<std::int64_t>("provinceCount");
    record.nodeCount = reader.required<std::int64_t>("nodeCount");
    record.areas = reader.required<std::vector<AreaSummaryDTO>>("areas");
    record.updatedAt = reader.required<Date>("updatedAt");
    return record;
}

}  // namespace qiv
