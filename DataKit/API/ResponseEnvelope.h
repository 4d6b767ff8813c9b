#pragma once

#include "CoreKit/JSONCoding.h"
#include "DataKit/API/Endpoint.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Every reply body of the backend is one JSON object:
//
//     {"code": 0, "msg": "ok", "request_id": "r-1", "data": {...}}
//
// "code" 0 is success and "data" is the operation's record; any other code is a
// server error code, and "data"."details"."reason" may carry a reason word. A
// reply is read twice: the header first, then, for code 0 only, the typed record.
namespace qiv {

// The envelope's fields that say how a reply went, read with the keys as written.
struct APIEnvelopeHeader {
    std::int64_t code = 0;
    std::string msg;                           // "" when missing or null
    std::optional<std::string> requestId;      // "request_id"
    std::optional<std::string> detailsReason;  // "data"."details"."reason", read tolerantly

    bool operator==(const APIEnvelopeHeader&) const = default;

    static APIEnvelopeHeader decode(const JSONObjectReader& reader);
};

// The envelope around the record of one operation.
template <class T>
struct APIEnvelope {
    std::int64_t code = 0;
    std::optional<std::string> msg;
    std::optional<T> data;  // none when "data" is missing or null

    bool operator==(const APIEnvelope&) const = default;

    static APIEnvelope decode(const JSONObjectReader& reader) {
        return {reader.required<std::int64_t>("code"), reader.optional<std::string>("msg"), reader.optional<T>("data")};
    }
};

// The record of every operation without payload: reads any JSON value without
// looking at it, writes {}.
struct EmptyData {
    bool operator==(const EmptyData&) const = default;

    nlohmann::json toJSON(bool /*snakeCaseKeys*/) const { return nlohmann::json::object(); }
    static EmptyData fromJSON(const JSONValueReader& /*value*/) { return {}; }
};

namespace ResponseEnvelope {

// The header of a reply; none when the body is not an envelope (not a JSON
// object, "code" missing or not an integer, "msg" or "request_id" of another type).
std::optional<APIEnvelopeHeader> readHeader(std::string_view body);

namespace detail {
// Runs one typed reading; a failure is logged under the operation id and becomes `decoding`.
void readLoggingFailure(std::string_view operationId, const std::function<void()>& read);
[[noreturn]] void throwMissingData();
}  // namespace detail

// The record in "data" of a successful reply, read with snake-case key
// conversion unless the endpoint preserves response keys. Throws
// DomainError::decoding when it cannot be read, or when "data" is missing or
// null and the record is not EmptyData.
template <class T>
T decode(std::string_view body, const Endpoint<T>& endpoint) {
    std::optional<T> data;
    detail::readLoggingFailure(endpoint.operationId(), [&] {
        data = JSONCoding::decode<APIEnvelope<T>>(body, !endpoint.description().preservesResponseKeys).data;
    });
    if (data) return std::move(*data);
    if constexpr (std::is_same_v<T, EmptyData>) {
        return EmptyData{};
    } else {
        detail::throwMissingData();
    }
}

}  // namespace ResponseEnvelope
}  // namespace qiv
