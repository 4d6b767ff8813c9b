#include "CoreKit/JSONObjectReader.h"

#include <algorithm>

#include "CoreKit/JSONCoding.h"

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

std::string rangeText(std::string_view low, std::string_view high) {
    return "应为 " + std::string(low) + " 到 " + std::string(high) + " 之间的整数";
}

[[noreturn]] void throwOutOfRange(std::string_view low, std::string_view high, std::string_view actual) {
    throw JSONDecodingError(Kind::typeMismatch, rangeText(low, high) + "，实为" + std::string(actual));
}

// A number written with a fraction or an exponent (3.0, 1e2) is not an integer, even
// when whole: nlohmann keeps it apart as number_float, and the reader refuses it.
[[noreturn]] void throwNotAnInteger(std::string_view low, std::string_view high) {
    throw JSONDecodingError(Kind::typeMismatch, rangeText(low, high) + "，实为带小数点或指数的数值");
}

}  // namespace

void jsondetail::throwWrongType(const nlohmann::json& value, std::string_view expected) {
    if (value.is_null()) throw JSONDecodingError(Kind::valueNotFound, "应为 " + std::string(expected) + "，实为 null");
    throw JSONDecodingError(Kind::typeMismatch,
                            "类型不符：应为 " + std::string(expected) + "，实为 " + value.type_name());
}

bool jsondetail::boolFromJSON(const nlohmann::json& value) {
    if (!value.is_boolean()) throwWrongType(value, "boolean");
    return value.get<bool>();
}

std::int64_t jsondetail::signedFromJSON(const nlohmann::json& value, std::int64_t min, std::int64_t max) {
    const auto fail = [&](std::string_view actual) {
        throwOutOfRange(std::to_string(min), std::to_string(max), actual);
    };
    switch (value.type()) {
        case nlohmann::json::value_t::number_integer: {
            const auto number = value.get<std::int64_t>();
            if (number < min || number > max) fail("超出范围的整数");
            return number;
        }
        case nlohmann::json::value_t::number_unsigned: {
            // Every non-negative integer reads as unsigned, so both bounds apply here too.
            const auto number = value.get<std::uint64_t>();
            if (max < 0 || number > static_cast<std::uint64_t>(max)) fail("超出范围的整数");
            if (static_cast<std::int64_t>(number) < min) fail("超出范围的整数");
            return static_cast<std::int64_t>(number);
        }
        case nlohmann::json::value_t::number_float: throwNotAnInteger(std::to_string(min), std::to_string(max));
        default: throwWrongType(value, "integer");
    }
}

std::uint64_t jsondetail::unsignedFromJSON(const nlohmann::json& value, std::uint64_t max) {
    const auto fail = [&](std::string_view actual) { throwOutOfRange("0", std::to_string(max), actual); };
    switch (value.type()) {
        case nlohmann::json::value_t::number_integer: {
            const auto number = value.get<std::int64_t>();
            if (number < 0) fail("负数");
            if (static_cast<std::uint64_t>(number) > max) fail("超出范围的整数");
            return static_cast<std::uint64_t>(number);
        }
        case nlohmann::json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            if (number > max) fail("超出范围的整数");
            return number;
        }
        case nlohmann::json::value_t::number_float: throwNotAnInteger("0", std::to_string(max));
        default: throwWrongType(value, "unsigned integer");
    }
}

double jsondetail::doubleFromJSON(const nlohmann::json& value) {
    if (!value.is_number()) throwWrongType(value, "number");
    return value.get<double>();
}

std::string jsondetail::stringFromJSON(const nlohmann::json& value) {
    if (!value.is_string()) throwWrongType(value, "string");
    return value.get<std::string>();
}

Date jsondetail::dateFromJSON(const nlohmann::json& value) {
    if (!value.is_string()) throwWrongType(value, "string (RFC 3339)");
    const auto& text = value.get_ref<const std::string&>();
    if (auto date = JSONCoding::parseDate(text)) return *date;
    throw JSONDecodingError(Kind::dataCorrupted, "不是合法的 RFC 3339 时间：" + text);
}

const nlohmann::json::array_t& jsondetail::arrayFromJSON(const nlohmann::json& value) {
    if (!value.is_array()) throwWrongType(value, "array");
    return value.get_ref<const nlohmann::json::array_t&>();
}

const nlohmann::json::object_t& jsondetail::objectFromJSON(const nlohmann::json& value) {
    if (!value.is_object()) throwWrongType(value, "object");
    return value.get_ref<const nlohmann::json::object_t&>();
}

JSONObjectReader JSONValueReader::object() const {
    return JSONObjectReader(value_, snakeCaseKeys_);
}

void JSONValueReader::fail(std::string description) const {
    throw JSONDecodingError(Kind::dataCorrupted, std::move(description));
}

void JSONValueReader::typeMismatch(std::string_view expected) const {
    jsondetail::throwWrongType(value_, expected);
}

JSONObjectReader::JSONObjectReader(const nlohmann::json& object, bool snakeCaseKeys)
    : object_(&jsondetail::objectFromJSON(object)), snakeCaseKeys_(snakeCaseKeys) {
    if (!snakeCaseKeys_) return;
    converted_.reserve(object_->size());
    for (const auto& [key, value] : *object_) converted_.emplace_back(JSONCoding::toCamelCase(key), &value);
    // Stable, so among keys that convert alike the first in key order stays first and wins.
    std::stable_sort(converted_.begin(), converted_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    converted_.erase(std::unique(converted_.begin(), converted_.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     converted_.end());
}

const nlohmann::json* JSONObjectReader::find(std::string_view name) const {
    if (!snakeCaseKeys_) {
        const auto it = object_->find(name);
        return it == object_->end() ? nullptr : &it->second;
    }
    const auto it = std::lower_bound(converted_.begin(), converted_.end(), name,
                                     [](const auto& entry, std::string_view key) { return entry.first < key; });
    return it != converted_.end() && it->first == name ? it->second : nullptr;
}

bool JSONObjectReader::has(std::string_view name) const {
    const nlohmann::json* value = find(name);
    return value != nullptr && !value->is_null();
}

std::vector<std::string> JSONObjectReader::keys() const {
    std::vector<std::string> result;
    if (snakeCaseKeys_) {
        for (const auto& entry : converted_) result.push_back(entry.first);
    } else {
        for (const auto& entry : *object_) result.push_back(entry.first);
    }
    return result;
}

void JSONObjectReader::throwKeyNotFound(std::string_view name) {
    JSONDecodingError error(Kind::keyNotFound, "缺少此键");
    error.prependKey(name);
    throw error;
}

}  // namespace qiv
