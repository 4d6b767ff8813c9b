#include "DataKit/Records/OutboundRecords.h"

namespace qiv {

RealitySettingsDTO RealitySettingsDTO::decode(const JSONObjectReader& reader) {
    RealitySettingsDTO record;
    record.serverName = reader.required<std::string>("serverName");
    record.publicKey = reader.required<std::string>("publicKey");
    record.shortId = reader.required<std::string>("shortId");
    record.fingerprint = reader.required<std::string>("fingerprint");
    record.spiderX = reader.required<std::string>("spiderX");
    return record;
}

OutboundDTO OutboundDTO::decode(const JSONObjectReader& reader) {
    OutboundDTO record;
    record.protocol = reader.required<std::string>("protocol");
    record.address = reader.required<std::string>("address");
    record.port = reader.required<std::int64_t>("port");
    record.uuid = reader.required<std::string>("uuid");
    record.flow = reader.required<std::string>("flow");
    record.network = reader.required<std::string>("network");
    record.security = reader.required<std::string>("security");
    record.reality = reader.required<RealitySettingsDTO>("reality");
    return record;
}

}  // namespace qiv
