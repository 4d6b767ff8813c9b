#include "DataKit/Records/TelemetryRecords.h"

#include <cmath>

namespace qiv {

std::optional<EventPropValueDTO> EventPropValueDTO::fromDouble(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return EventPropValueDTO(Value(value));
}

nlohmann::json EventPropValueDTO::toJSON(bool /*snakeCaseKeys*/) const {
    return std::visit([](const auto& value) { return nlohmann::json(value); }, value_);
}

void ClientEventDTO::encode(JSONObjectWriter& writer) const {
    writer.field("eventId", eventId)
        .field("type", type)
        .field("ts", ts)
        .field("sessionId", sessionId)
        .field("props", props);
}

void EventBatchDTO::encode(JSONObjectWriter& writer) const {
    writer.field("events", events);
}

EventBatchResultDTO EventBatchResultDTO::decode(const JSONObjectReader& reader) {
    EventBatchResultDTO record;
    record.accepted = reader.required<std::int64_t>("accepted");
    record.rejected = reader.required<std::int64_t>("rejected");
    return record;
}

}  // namespace qiv
