#include "DomainKit/Config/ConfigValue.h"

#include "CoreKit/JSONError.h"

#include <cmath>
#include <utility>

namespace qiv {

namespace {

[[noreturn]] void throwUnrecognised() {
    throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted, ConfigValue::unrecognisedTypeDescription);
}

// A member or element: null is a value here, unlike at the top.
ConfigValue readNested(const nlohmann::json& json, bool snakeCaseKeys);

ConfigValue readValue(const nlohmann::json& json, bool snakeCaseKeys) {
    if (json.is_object()) {
        ConfigValue::Object object;
        for (const auto& [key, member] : json.get_ref<const nlohmann::json::object_t&>()) {
            try {
                object.emplace(key, readNested(member, snakeCaseKeys));
            } catch (JSONDecodingError& error) {
                error.prependKey(key);
                throw;
            }
        }
        return ConfigValue::fromObject(std::move(object));
    }
    if (json.is_array()) {
        const auto& elements = json.get_ref<const nlohmann::json::array_t&>();
        ConfigValue::Array array;
        array.reserve(elements.size());
        for (std::size_t index = 0; index < elements.size(); ++index) {
            try {
                array.push_back(readNested(elements[index], snakeCaseKeys));
            } catch (JSONDecodingError& error) {
                error.prependIndex(index);
                throw;
            }
        }
        return ConfigValue::fromArray(std::move(array));
    }
    const JSONValueReader reader(json, snakeCaseKeys);
    if (json.is_boolean()) return ConfigValue::fromBool(json.get<bool>());
    if (auto value = reader.tryAs<std::int64_t>()) return ConfigValue::fromInt(*value);
    if (auto value = reader.tryAs<double>()) return ConfigValue::fromDouble(*value);
    if (auto value = reader.tryAs<std::string>()) return ConfigValue::fromString(std::move(*value));
    throwUnrecognised();
}

ConfigValue readNested(const nlohmann::json& json, bool snakeCaseKeys) {
    if (json.is_null()) return ConfigValue::null();
    return readValue(json, snakeCaseKeys);
}

}  // namespace

ConfigValue ConfigValue::fromBool(bool value) {
    return ConfigValue(Storage(std::in_place_index<0>, value));
}
ConfigValue ConfigValue::fromInt(std::int64_t value) {
    return ConfigValue(Storage(std::in_place_index<1>, value));
}
ConfigValue ConfigValue::fromDouble(double value) {
    return ConfigValue(Storage(std::in_place_index<2>, value));
}
ConfigValue ConfigValue::fromString(std::string value) {
    return ConfigValue(Storage(std::in_place_index<3>, std::move(value)));
}
ConfigValue ConfigValue::fromArray(Array value) {
    return ConfigValue(Storage(std::in_place_index<4>, std::move(value)));
}
ConfigValue ConfigValue::fromObject(Object value) {
    return ConfigValue(Storage(std::in_place_index<5>, std::move(value)));
}

std::optional<bool> ConfigValue::boolValue() const {
    if (const auto* value = std::get_if<bool>(&value_)) return *value;
    return std::nullopt;
}

std::optional<std::int64_t> ConfigValue::intValue() const {
    if (const auto* value = std::get_if<std::int64_t>(&value_)) return *value;
    if (const auto* value = std::get_if<double>(&value_)) {
        // [-2^63, 2^63): both bounds are exact doubles, so the cast below is defined.
        constexpr double limit = 9223372036854775808.0;
        if (std::isfinite(*value) && std::trunc(*value) == *value && *value >= -limit && *value < limit) {
            return static_cast<std::int64_t>(*value);
        }
    }
    return std::nullopt;
}

std::optional<double> ConfigValue::doubleValue() const {
    if (const auto* value = std::get_if<double>(&value_)) return *value;
    if (const auto* value = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*value);
    return std::nullopt;
}

std::optional<std::string> ConfigValue::stringValue() const {
    if (const auto* value = std::get_if<std::string>(&value_)) return *value;
    return std::nullopt;
}

std::optional<ConfigValue::Array> ConfigValue::arrayValue() const {
    if (const auto* value = std::get_if<Array>(&value_)) return *value;
    return std::nullopt;
}

std::optional<std::vector<std::string>> ConfigValue::stringListValue() const {
    const auto* array = std::get_if<Array>(&value_);
    if (array == nullptr) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (const auto& element : *array) {
        const auto* text = std::get_if<std::string>(&element.value_);
        if (text == nullptr) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

std::optional<ConfigValue::Object> ConfigValue::objectValue() const {
    if (const auto* value = std::get_if<Object>(&value_)) return *value;
    return std::nullopt;
}

ConfigValue ConfigValue::fromJSON(const JSONValueReader& reader) {
    if (reader.isNull()) reader.fail(unrecognisedTypeDescription);
    return readValue(reader.json(), reader.snakeCaseKeys());
}

nlohmann::json ConfigValue::toJSON(bool snakeCaseKeys) const {
    return std::visit(
        [snakeCaseKeys](const auto& value) -> nlohmann::json {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, Array>) {
                nlohmann::json array = nlohmann::json::array();
                for (const auto& element : value) array.push_back(element.toJSON(snakeCaseKeys));
                return array;
            } else if constexpr (std::is_same_v<T, Object>) {
                nlohmann::json object = nlohmann::json::object();
                for (const auto& [key, member] : value) object[key] = member.toJSON(snakeCaseKeys);
                return object;
            } else {
                return nlohmann::json(value);
            }
        },
        value_);
}

}  // namespace qiv
