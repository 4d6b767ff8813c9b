#include "DataKit/Records/PinRecords.h"

namespace qiv {

void PinnedScopeDTO::encode(JSONObjectWriter& writer) const {
    writer.field("scope", scope)
        .field("nodeId", nodeId)
        .field("countryCode", countryCode)
        .field("provinceCode", provinceCode);
}

PinnedScopeDTO PinnedScopeDTO::decode(const JSONObjectReader& reader) {
    PinnedScopeDTO record;
    record.scope = reader.required<std::string>("scope");
    record.nodeId = reader.optional<std::string>("nodeId");
    record.countryCode = reader.optional<std::string>("countryCode");
    record.provinceCode = reader.optional<std::string>("provinceCode");
    return record;
}

PinNodeRequestDTO PinNodeRequestDTO::withNodeId(std::string nodeId) {
    PinNodeRequestDTO record;
    record.nodeId = std::move(nodeId);
    return record;
}

void PinNodeRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("scope", scope)
        .field("nodeId", nodeId)
        .field("countryCode", countryCode)
        .field("provinceCode", provinceCode);
}

}  // namespace qiv
