#include "CoreKit/JSONCoding.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv::JSONCoding {
namespace {

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
    return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12, day 1-31).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    std::int64_t year, month, day;
};

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = floorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Reads `count` ASCII digits at `pos`; false when any byte is not a digit.
bool readDigits(std::string_view text, std::size_t pos, std::size_t count, std::int64_t& out) {
    if (pos + count > text.size()) return false;
    std::int64_t value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!isDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

// Brackets outside strings, counted before parsing: nlohmann parses deep nesting
// fine, but everything that walks the result afterwards recurses.
bool nestsTooDeep(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// Where the first NaN or infinite number sits, or none.
std::optional<JSONCodingPath> findNonFinite(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::number_float:
            if (std::isfinite(value.get<double>())) return std::nullopt;
            return JSONCodingPath{};
        case nlohmann::json::value_t::array: {
            const auto& array = value.get_ref<const nlohmann::json::array_t&>();
            for (std::size_t i = 0; i < array.size(); ++i) {
                if (auto path = findNonFinite(array[i])) {
                    path->prependIndex(i);
                    return path;
                }
            }
            return std::nullopt;
        }
        case nlohmann::json::value_t::object:
            for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
                if (auto path = findNonFinite(member)) {
                    path->prependKey(key);
                    return path;
                }
            }
            return std::nullopt;
        default: return std::nullopt;
    }
}

constexpr std::string_view jsonReplacementEscape = "\\uFFFD";
constexpr std::string_view jsonReplacementBytes = "\xEF\xBF\xBD";

// The value of four hex digits at `at`, if they are.
std::optional<unsigned> jsonHex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// The UTF-8 sequence at `at`: its length when it is well formed (no overlong
// form, no surrogate, nothing past U+10FFFF), else 0 with `bad` the length of
// its maximal subpart (the longest start of a well-formed sequence there, at
// least one byte), which a browser reads as one U+FFFD.
std::size_t jsonUTF8Length(std::string_view text, std::size_t at, std::size_t& bad) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    std::size_t sound = 1;
    if (length > 0 && at + 1 < text.size() && byte(at + 1) >= low && byte(at + 1) <= high) {
        sound = 2;
        while (sound < length && at + sound < text.size() && byte(at + sound) >= 0x80 && byte(at + sound) <= 0xBF)
            ++sound;
    }
    if (length > 0 && sound == length) return length;
    bad = sound;
    return 0;
}

// The text with each badly written piece of a string (an escaped surrogate
// without its pair, each maximal subpart of bytes that are not UTF-8) replaced
// by one U+FFFD, as a browser reads it; none when nothing needed it.
std::optional<std::string> repairStrings(std::string_view text) {
    std::string repaired;
    std::size_t flushed = 0;
    bool changed = false;
    const auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
        repaired.append(text.substr(flushed, at - flushed));
        repaired.append(with);
        flushed = at + length;
        changed = true;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\' && i + 1 < text.size()) {
            if (text[i + 1] != 'u') {
                i += 2;
                continue;
            }
            const std::optional<unsigned> unit = jsonHex4(text, i + 2);
            if (!unit) {
                i += 2;
                continue;
            }
            if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                const bool escaped = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u';
                const std::optional<unsigned> next = escaped ? jsonHex4(text, i + 8) : std::nullopt;
                if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
                    i += 12;
                    continue;
                }
                replace(i, 6, jsonReplacementEscape);
            } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                replace(i, 6, jsonReplacementEscape);
            }
            i += 6;
            continue;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t length = jsonUTF8Length(text, i, bad);
        if (length == 0) {
            replace(i, bad, jsonReplacementBytes);
            i += bad;
            continue;
        }
        i += length;
    }
    if (!changed) return std::nullopt;
    repaired.append(text.substr(flushed));
    return repaired;
}

}  // namespace


std::string toSnakeCase(std::string_view fieldName) {
    std::string key;
    key.reserve(fieldName.size() + 4);
    const std::size_t n = fieldName.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = fieldName[i];
        if (i > 0 && isUpper(c)) {
            // A capital starts a word, except inside a run of capitals; the last capital
            // of a run starts the next word when a lowercase letter follows it. The first
            // character is never part of a run (URLValue -> u_rl_value).
            const bool inRun = i > 1 && isUpper(fieldName[i - 1]);
            const bool endsRun = i + 1 < n && isLower(fieldName[i + 1]);
            if (!inRun || endsRun) key += '_';
        }
        key += lower(c);
    }
    return key;
}

std::string toCamelCase(std::string_view key) {
    const std::size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos) return std::string(key);
    const std::size_t last = key.find_last_not_of('_');
    const std::string_view core = key.substr(first, last - first + 1);

    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= core.size();) {
        const std::size_t end = std::min(core.find('_', start), core.size());
        if (end > start) pieces.push_back(core.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() == 1) return std::string(key);

    std::string name(key.substr(0, first));
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        for (std::size_t i = 0; i < pieces[p].size(); ++i) {
            name += (p > 0 && i == 0) ? upper(pieces[p][i]) : lower(pieces[p][i]);
        }
    }
    name += key.substr(last + 1);
    return name;
}

std::string formatDate(Date date) {
    // Split without a product that could leave int64 at its ends (INT64_MIN ms).
    const std::int64_t milliseconds = unixMilliseconds(date);
    std::int64_t seconds = milliseconds / 1000;
    std::int64_t millisecondPart = milliseconds % 1000;
    if (millisecondPart < 0) {
        millisecondPart += 1000;
        seconds -= 1;
    }
    const std::int64_t days = floorDiv(seconds, 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;
    const CivilDate civil = civilFromDays(days);

    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
                                     static_cast<long long>(civil.year), static_cast<long long>(civil.month),
                                     static_cast<long long>(civil.day), static_cast<long long>(secondOfDay / 3600),
                                     static_cast<long long>(secondOfDay / 60 % 60),
                                     static_cast<long long>(secondOfDay % 60), static_cast<long long>(millisecondPart));
    return std::string(buffer, static_cast<std::size_t>(std::max(length, 0)));
}

std::optional<Date> parseDate(std::string_view text) {
    if (text.size() < 20) return std::nullopt;
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, 0, 4, year) || text[4] != '-' || !readDigits(text, 5, 2, month) || text[7] != '-' ||
        !readDigits(text, 8, 2, day)) {
        return std::nullopt;
    }
    if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return std::nullopt;
    if (!readDigits(text, 11, 2, hour) || text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' ||
        !readDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }

    std::size_t pos = 19;
    std::int64_t millisecondPart = 0;
    if (text[pos] == '.') {
        ++pos;
        const std::size_t fractionStart = pos;
        // Only the first three digits count; the rest are truncated, not rounded.
        for (; pos < text.size() && isDigit(text[pos]); ++pos) {
            if (pos - fractionStart < 3) millisecondPart = millisecondPart * 10 + (text[pos] - '0');
        }
        const std::size_t digits = pos - fractionStart;
        if (digits == 0 || pos == text.size()) return std::nullopt;
        for (std::size_t d = digits; d < 3; ++d) millisecondPart *= 10;
    }

    std::int64_t offsetSeconds = 0;
    const char zone = text[pos];
    if (zone == 'Z' || zone == 'z') {
        if (pos + 1 != text.size()) return std::nullopt;
    } else if (zone == '+' || zone == '-') {
        std::int64_t offsetHours = 0, offsetMinutes = 0;
        if (pos + 6 != text.size() || !readDigits(text, pos + 1, 2, offsetHours) || text[pos + 3] != ':' ||
            !readDigits(text, pos + 4, 2, offsetMinutes)) {
            return std::nullopt;
        }
        offsetSeconds = (zone == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return std::nullopt;
    }

    // Day 31 of a short month and second 60 roll over instead of failing.
    const std::int64_t days = daysFromCivil(year, month, 1) + (day - 1);
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    const std::int64_t milliseconds = seconds * 1000 + millisecondPart;
    // An offset can carry the instant just outside years 0000 to 9999, where the
    // written form could not give it back: refused, never moved.
    if (milliseconds < earliestWritableMilliseconds || milliseconds > latestWritableMilliseconds) return std::nullopt;
    return dateFromUnixMilliseconds(milliseconds);
}

nlohmann::json parse(std::string_view text) {
    if (nestsTooDeep(text)) {
        throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted,
                                "JSON 嵌套超过 " + std::to_string(maxDepth) + " 层");
    }
    // A badly written string costs only itself.
    const std::optional<std::string> repaired = repairStrings(text);
    if (repaired) text = *repaired;
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // The library's message quotes the input; only the position is kept.
        throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted,
                                "不是合法的 JSON（第 " + std::to_string(error.byte) + " 字节处）");
    } catch (const nlohmann::json::exception&) {
        // A number too large for a double (1e400).
        throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted, "不是合法的 JSON：数值溢出");
    }
}

std::string encodeValue(const nlohmann::json& value) {
    if (auto path = findNonFinite(value)) {
        throw JSONEncodingError(path->text(), "无法编码非有限数值（NaN 或无穷大）");
    }
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace qiv::JSONCoding
