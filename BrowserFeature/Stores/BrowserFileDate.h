#pragma once

#include "CoreKit/JSONObjectReader.h"
#include "CoreKit/Types.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// The date form of the browser's own files: ISO 8601 in UTC, whole seconds and
// "Z" ("2025-03-01T08:15:30Z"). Written dates lose their fraction; a text with
// a fraction, an offset or any other shape does not read, so the file fails.
struct BrowserFileDate {
    BrowserFileDate() = delete;

    static std::string format(Date date);
    static std::optional<Date> parse(std::string_view text);

    static nlohmann::json toJSON(Date date) { return format(date); }
    // The required member `key` as a date; a missing, mistyped or malformed
    // value fails the read.
    static Date required(const JSONObjectReader& reader, std::string_view key);
    static std::optional<Date> optional(const JSONObjectReader& reader, std::string_view key);
};

}  // namespace qiv
