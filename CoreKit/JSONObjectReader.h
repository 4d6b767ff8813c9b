#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "CoreKit/JSONError.h"
#include "CoreKit/JSONObjectWriter.h"
#include "CoreKit/JSONValueCoding.h"
#include "CoreKit/Types.h"

namespace qiv {

namespace jsondetail {

// Null gives valueNotFound, any other type typeMismatch.
[[noreturn]] void throwWrongType(const nlohmann::json& value, std::string_view expected);

bool boolFromJSON(const nlohmann::json& value);
// Integers are plain digits and read exactly over the whole 64-bit range. A number
// written with a fraction or an exponent is the wrong type even when whole (3.0,
// 1e2, -0.0), as is one out of [min, max]: typeMismatch.
std::int64_t signedFromJSON(const nlohmann::json& value, std::int64_t min, std::int64_t max);
std::uint64_t unsignedFromJSON(const nlohmann::json& value, std::uint64_t max);
double doubleFromJSON(const nlohmann::json& value);
std::string stringFromJSON(const nlohmann::json& value);
Date dateFromJSON(const nlohmann::json& value);
const nlohmann::json::array_t& arrayFromJSON(const nlohmann::json& value);
const nlohmann::json::object_t& objectFromJSON(const nlohmann::json& value);

template <class T>
T fromJSON(const nlohmann::json& value, bool snakeCaseKeys);

}  // namespace jsondetail

class JSONObjectReader;

// One JSON value being read, with the key mode of the read it belongs to. Value
// types that read themselves (`static T fromJSON(const JSONValueReader&)`) get one.
class JSONValueReader {
public:
    JSONValueReader(const nlohmann::json& value, bool snakeCaseKeys) : value_(value), snakeCaseKeys_(snakeCaseKeys) {}

    const nlohmann::json& json() const { return value_; }
    bool snakeCaseKeys() const { return snakeCaseKeys_; }
    bool isNull() const { return value_.is_null(); }

    template <class T>
    T as() const {
        return jsondetail::fromJSON<T>(value_, snakeCaseKeys_);
    }
    // None when the value does not read as T (for values that may be one of several types).
    template <class T>
    std::optional<T> tryAs() const {
        try {
            return as<T>();
        } catch (const JSONDecodingError&) {
            return std::nullopt;
        }
    }
    // The value as an object read with the same key mode; fails unless it is an object.
    JSONObjectReader object() const;

    [[noreturn]] void fail(std::string description) const;  // dataCorrupted
    [[noreturn]] void typeMismatch(std::string_view expected) const;

private:
    const nlohmann::json& value_;
    bool snakeCaseKeys_;
};

// Reads one JSON object field by field, all or nothing. With snake-case keys on,
// the object's keys are converted to camelCase (access_token -> accessToken) before
// they are matched to field names; otherwise names match keys exactly. Unknown keys
// are ignored. When two keys convert to the same name, the first in key order wins.
class JSONObjectReader {
public:
    // Fails (valueNotFound for null, else typeMismatch) unless `object` is an object.
    JSONObjectReader(const nlohmann::json& object, bool snakeCaseKeys);

    bool snakeCaseKeys() const { return snakeCaseKeys_; }

    // Missing: keyNotFound; null: valueNotFound; another type: typeMismatch.
    template <class T>
    T required(std::string_view name) const {
        const nlohmann::json* value = find(name);
        if (value == nullptr) throwKeyNotFound(name);
        try {
            return jsondetail::fromJSON<T>(*value, snakeCaseKeys_);
        } catch (JSONDecodingError& error) {
            error.prependKey(name);
            throw;
        }
    }

    // Missing or null: none; present with a value that does not read: the read fails.
    template <class T>
    std::optional<T> optional(std::string_view name) const {
        const nlohmann::json* value = find(name);
        if (value == nullptr || value->is_null()) return std::nullopt;
        try {
            return jsondetail::fromJSON<T>(*value, snakeCaseKeys_);
        } catch (JSONDecodingError& error) {
            error.prependKey(name);
            throw;
        }
    }

    // Tolerant reading: none also when the member is present but does not read as T.
    template <class T>
    std::optional<T> lenient(std::string_view name) const {
        try {
            return optional<T>(name);
        } catch (const JSONDecodingError&) {
            return std::nullopt;
        }
    }

    // Whether the member is present with a value other than null.
    bool has(std::string_view name) const;
    // The member as sent, or null when it is missing (a JSON null member is returned).
    const nlohmann::json* raw(std::string_view name) const { return find(name); }
    // The member names as the reader matches them (converted when snake-case keys are on).
    std::vector<std::string> keys() const;

    // Every member read as T, keyed by the names as the reader matches them: the keyed
    // reading of an object of values. (A plain map, required<std::map<...>>, keeps keys as sent.)
    template <class T>
    std::map<std::string, T> members() const {
        std::map<std::string, T> result;
        const auto read = [&](const std::string& name, const nlohmann::json& value) {
            try {
                result.emplace(name, jsondetail::fromJSON<T>(value, snakeCaseKeys_));
            } catch (JSONDecodingError& error) {
                error.prependKey(name);
                throw;
            }
        };
        if (snakeCaseKeys_) {
            for (const auto& [name, value] : converted_) read(name, *value);
        } else {
            for (const auto& [name, value] : *object_) read(name, value);
        }
        return result;
    }

private:
    const nlohmann::json* find(std::string_view name) const;
    [[noreturn]] static void throwKeyNotFound(std::string_view name);

    const nlohmann::json::object_t* object_;
    bool snakeCaseKeys_;
    // Converted name -> member, sorted by name; filled only when snake-case keys are on.
    std::vector<std::pair<std::string, const nlohmann::json*>> converted_;
};

template <class T>
T jsondetail::fromJSON(const nlohmann::json& value, bool snakeCaseKeys) {
    if constexpr (JSONDecodableValue<T>) {
        return T::fromJSON(JSONValueReader(value, snakeCaseKeys));
    } else if constexpr (JSONDecodableByTrait<T>) {
        return JSONValueCoding<T>::fromJSON(JSONValueReader(value, snakeCaseKeys));
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else if constexpr (IsOptional<T>::value) {
        if (value.is_null()) return std::nullopt;
        return fromJSON<typename T::value_type>(value, snakeCaseKeys);
    } else if constexpr (std::is_same_v<T, Date>) {
        return dateFromJSON(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return boolFromJSON(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<T>(signedFromJSON(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(unsignedFromJSON(value, std::numeric_limits<T>::max()));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(doubleFromJSON(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return stringFromJSON(value);
    } else if constexpr (IsVector<T>::value) {
        const auto& array = arrayFromJSON(value);
        T result;
        result.reserve(array.size());
        std::size_t index = 0;
        try {
            for (; index < array.size(); ++index) {
                result.push_back(fromJSON<typename T::value_type>(array[index], snakeCaseKeys));
            }
        } catch (JSONDecodingError& error) {
            error.prependIndex(index);
            throw;
        }
        return result;
    } else if constexpr (IsStringMap<T>::value) {
        T result;
        for (const auto& [key, element] : objectFromJSON(value)) {
            try {
                result.emplace(key, fromJSON<typename T::mapped_type>(element, snakeCaseKeys));
            } catch (JSONDecodingError& error) {
                error.prependKey(key);
                throw;
            }
        }
        return result;
    } else if constexpr (JSONDecodableRecord<T>) {
        return T::decode(JSONObjectReader(value, snakeCaseKeys));
    } else {
        static_assert(unsupported<T>,
                      "no JSON reading: give the type static decode(const JSONObjectReader&) or fromJSON");
    }
}

}  // namespace qiv
