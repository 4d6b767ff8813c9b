#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "CoreKit/JSONError.h"
#include "CoreKit/JSONObjectReader.h"
#include "CoreKit/JSONObjectWriter.h"
#include "CoreKit/Types.h"

// The system's one way of writing and reading JSON.
//
//     std::string body = JSONCoding::encode(request, /*snakeCaseKeys=*/true);
//     auto reply = JSONCoding::decode<ReplyDTO>(bytes, /*snakeCaseKeys=*/true);  // throws JSONDecodingError
//
// Snake-case keys are on for the backend and the session records in the secret store,
// off for local files and the tunnel's messages. Output is compact with keys in
// ascending byte order, "/" unescaped, UTF-8 as is (invalid bytes replaced by U+FFFD).
// Dates travel as RFC 3339 text in UTC with exactly three fraction digits.
namespace qiv::JSONCoding {

// camelCase field name -> snake_case key: requestID -> request_id, myURLValue -> my_url_value.
// Only ASCII letters have a case here; all keys of the system are ASCII.
std::string toSnakeCase(std::string_view fieldName);
// snake_case key -> camelCase name: access_token -> accessToken, _one_two_ -> _oneTwo_, etag -> etag.
std::string toCamelCase(std::string_view key);

// The instants the written form holds: 0000-01-01T00:00:00.000Z to 9999-12-31T23:59:59.999Z.
inline constexpr std::int64_t earliestWritableMilliseconds = -62'167'219'200'000;
inline constexpr std::int64_t latestWritableMilliseconds = 253'402'300'799'999;

// "1970-01-01T00:00:00.000Z": UTC, 24 characters for the years 0000 to 9999. Any other
// instant still formats (year with "%04lld": "-001", "10000"), but does not read back.
std::string formatDate(Date date);
// Strict RFC 3339 ("T", "t" or a space; "Z", "z" or an offset hh:mm; fraction truncated
// to milliseconds); none for any other text. Out-of-range fields roll over (February 30
// is March 1, second 60 the next minute). An instant that an offset moves outside the
// years 0000 to 9999 gives none, so every date read can be written and read again.
std::optional<Date> parseDate(std::string_view text);

// Deeper nesting than this is refused when parsing, so no reader recurses without bound.
inline constexpr std::size_t maxDepth = 512;

// Text to a JSON value; malformed or too deeply nested text fails with dataCorrupted.
nlohmann::json parse(std::string_view text);
// A JSON value in the output form; a NaN or infinite number throws JSONEncodingError.
std::string encodeValue(const nlohmann::json& value);

template <class T>
nlohmann::json toJSON(const T& value, bool snakeCaseKeys) {
    return jsondetail::toJSON(value, snakeCaseKeys);
}

template <class T>
T fromJSON(const nlohmann::json& value, bool snakeCaseKeys) {
    return jsondetail::fromJSON<T>(value, snakeCaseKeys);
}

// A record, a list or map of them, or any other codable value, to JSON text.
template <class T>
std::string encode(const T& value, bool snakeCaseKeys) {
    return encodeValue(jsondetail::toJSON(value, snakeCaseKeys));
}

template <class T>
T decode(std::string_view text, bool snakeCaseKeys) {
    return jsondetail::fromJSON<T>(parse(text), snakeCaseKeys);
}

}  // namespace qiv::JSONCoding
