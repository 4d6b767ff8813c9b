#include "DataKit/Records/ConfigRecords.h"

namespace qiv {

ConfigSnapshotDTO ConfigSnapshotDTO::decode(const JSONObjectReader& reader) {
    ConfigSnapshotDTO record;
    record.etag = reader.required<std::string>("etag");
    record.items = reader.required<ConfigValue>("items").objectValue().value_or(ConfigValue::Object{});
    record.refreshIntervalSec = reader.required<std::int64_t>("refresh_interval_sec");
    record.serverTime = reader.required<Date>("server_time");
    return record;
}

HealthDTO HealthDTO::decode(const JSONObjectReader& reader) {
    HealthDTO record;
    record.status = reader.required<std::string>("status");
    record.serverTime = reader.required<Date>("serverTime");
    record.version = reader.required<std::string>("version");
    return record;
}

}  // namespace qiv
