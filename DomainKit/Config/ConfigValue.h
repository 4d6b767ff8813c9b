#pragma once

#include "CoreKit/JSONObjectReader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace qiv {

// One item of the remote configuration: any JSON value, held as a closed set of
// cases. Object keys are dotted snake-case names ("auth.email_bind.code_required")
// and are read and written exactly as they stand, whatever key mode the
// surrounding record is coded with.
class ConfigValue {
public:
    using Array = std::vector<ConfigValue>;
    using Object = std::map<std::string, ConfigValue>;

    // Declaration order is the order of the cases.
    enum class Kind {
        Bool,
        Int,
        Double,
        String,
        Array,
        Object,
        Null,
    };

    // The description of the decoding error for a value no case can hold.
    static constexpr const char* unrecognisedTypeDescription = "无法识别的配置值类型";

    // Null.
    ConfigValue() = default;

    static ConfigValue fromBool(bool value);
    static ConfigValue fromInt(std::int64_t value);
    static ConfigValue fromDouble(double value);
    static ConfigValue fromString(std::string value);
    static ConfigValue fromArray(Array value);
    static ConfigValue fromObject(Object value);
    static ConfigValue null() { return {}; }

    Kind kind() const { return static_cast<Kind>(value_.index()); }

    // Typed reading; none converts between texts, numbers and flags.
    std::optional<bool> boolValue() const;
    // An int, or a double holding a whole number in [-2^63, 2^63).
    std::optional<std::int64_t> intValue() const;
    // A double, or an int converted.
    std::optional<double> doubleValue() const;
    std::optional<std::string> stringValue() const;
    std::optional<Array> arrayValue() const;
    // An array of texts only (an empty array gives an empty list).
    std::optional<std::vector<std::string>> stringListValue() const;
    std::optional<Object> objectValue() const;
    bool isNull() const { return kind() == Kind::Null; }

    // Tried as object, array, then bool, int, double, text; a bare null (or
    // anything else) fails with dataCorrupted and unrecognisedTypeDescription.
    // Null members of objects and arrays become null values.
    static ConfigValue fromJSON(const JSONValueReader& reader);
    // Object keys as held, ascending; never converted.
    nlohmann::json toJSON(bool snakeCaseKeys) const;

    // Same case and equal payloads; doubles numerically.
    bool operator==(const ConfigValue&) const = default;

private:
    using Storage = std::variant<bool, std::int64_t, double, std::string, Array, Object, std::monostate>;

    explicit ConfigValue(Storage value) : value_(std::move(value)) {}

    Storage value_{std::monostate{}};
};

}  // namespace qiv
