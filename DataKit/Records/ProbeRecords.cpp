#include "DataKit/Records/ProbeRecords.h"

namespace qiv {

ProbeTargetDTO ProbeTargetDTO::decode(const JSONObjectReader& reader) {
    ProbeTargetDTO record;
    record.nodeId = reader.required<std::string>("nodeId");
    record.host = reader.required<std::string>("host");
    record.port = reader.required<std::int64_t>("port");
    return record;
}

ProbeTargetsDTO ProbeTargetsDTO::decode(const JSONObjectReader& reader) {
    ProbeTargetsDTO record;
    record.targets = reader.required<std::vector<ProbeTargetDTO>>("targets");
    record.expiresAt = reader.required<Date>("expiresAt");
    return record;
}

ExitIPDTO ExitIPDTO::decode(const JSONObjectReader& reader) {
    ExitIPDTO record;
    record.ipMasked = reader.required<std::string>("ipMasked");
    record.family = reader.required<std::string>("family");
    record.observedAt = reader.required<Date>("observedAt");
    return record;
}

}  // namespace qiv
