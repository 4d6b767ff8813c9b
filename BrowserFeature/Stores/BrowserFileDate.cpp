#include "BrowserFeature/Stores/BrowserFileDate.h"

#include "CoreKit/JSONError.h"

#include <chrono>
#include <cstdio>

namespace qiv {

namespace {

bool digits(std::string_view text, std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

Date fromJSONValue(const nlohmann::json& value, std::string_view key) {
    if (!value.is_string()) {
        JSONDecodingError error(JSONDecodingError::Kind::typeMismatch, "expected an ISO 8601 date string");
        error.prependKey(key);
        throw error;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (auto date = BrowserFileDate::parse(text)) return *date;
    JSONDecodingError error(JSONDecodingError::Kind::dataCorrupted, "not a whole-second ISO 8601 date: " + text);
    error.prependKey(key);
    throw error;
}

}  // namespace

std::string BrowserFileDate::format(Date date) {
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(date);
    const auto day = floor<days>(seconds);
    const year_month_day ymd{day};
    const hh_mm_ss time{seconds - day};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

std::optional<Date> BrowserFileDate::parse(std::string_view text) {
    using namespace std::chrono;
    // Exactly "YYYY-MM-DDTHH:MM:SSZ".
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(text, 0, 4, y) || !digits(text, 5, 2, mo) || !digits(text, 8, 2, d) || !digits(text, 11, 2, h) ||
        !digits(text, 14, 2, mi) || !digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return Date{sys_days{ymd} + hours{h} + minutes{mi} + seconds{s}};
}

Date BrowserFileDate::required(const JSONObjectReader& reader, std::string_view key) {
    return fromJSONValue(reader.required<nlohmann::json>(key), key);
}

std::optional<Date> BrowserFileDate::optional(const JSONObjectReader& reader, std::string_view key) {
    const nlohmann::json* value = reader.raw(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return fromJSONValue(*value, key);
}

}  // namespace qiv
