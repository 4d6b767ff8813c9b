#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

// The wire form of the event upload. The body records are only written, the
// reply only read.
namespace qiv {

// One property value, written bare (no tag naming its case). A double is held
// only when it is a finite number, which JSON can carry: a batch therefore
// always encodes.
class EventPropValueDTO {
public:
    using Value = std::variant<std::string, std::int64_t, double, bool>;

    static EventPropValueDTO fromString(std::string value) { return EventPropValueDTO(Value(std::move(value))); }
    static EventPropValueDTO fromInt(std::int64_t value) { return EventPropValueDTO(Value(value)); }
    // None for NaN and the infinities.
    static std::optional<EventPropValueDTO> fromDouble(double value);
    static EventPropValueDTO fromBool(bool value) { return EventPropValueDTO(Value(value)); }

    const Value& value() const { return value_; }

    nlohmann::json toJSON(bool snakeCaseKeys) const;

    bool operator==(const EventPropValueDTO&) const = default;

private:
    explicit EventPropValueDTO(Value value) : value_(std::move(value)) {}

    Value value_;
};

// One event of a batch.
struct ClientEventDTO {
    std::string eventId;
    std::string type;  // the event type's wire name
    Date ts{};
    std::optional<std::string> sessionId;
    // Keys written exactly as held (they are snake-case already); an empty map
    // is written as an empty object.
    std::map<std::string, EventPropValueDTO> props;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const ClientEventDTO&) const = default;
};

// The upload body: {"events": [...]}, in the order held.
struct EventBatchDTO {
    std::vector<ClientEventDTO> events;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const EventBatchDTO&) const = default;
};

// The upload reply: how many events the server took and refused.
struct EventBatchResultDTO {
    std::int64_t accepted{};
    std::int64_t rejected{};

    static EventBatchResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const EventBatchResultDTO&) const = default;
};

}  // namespace qiv
