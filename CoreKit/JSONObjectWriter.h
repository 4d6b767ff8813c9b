#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "CoreKit/JSONValueCoding.h"
#include "CoreKit/Types.h"

namespace qiv {

namespace jsondetail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class>
inline constexpr bool unsupported = false;

nlohmann::json dateToJSON(Date date);

template <class T>
nlohmann::json toJSON(const T& value, bool snakeCaseKeys);

}  // namespace jsondetail

// Writes one JSON object field by field. With snake-case keys on, each field name
// is converted (accessExpiresAt -> access_expires_at); otherwise it is the key as
// given. Keys inside plain maps and raw JSON values are never converted.
class JSONObjectWriter {
public:
    // `object` becomes an empty JSON object unless it already is an object.
    JSONObjectWriter(nlohmann::json& object, bool snakeCaseKeys);

    bool snakeCaseKeys() const { return snakeCaseKeys_; }

    // An empty optional writes nothing: an absent member is left out, never null.
    template <class T>
    JSONObjectWriter& field(std::string_view name, const T& value) {
        if constexpr (jsondetail::IsOptional<T>::value) {
            if (value) put(name, jsondetail::toJSON(*value, snakeCaseKeys_));
        } else {
            put(name, jsondetail::toJSON(value, snakeCaseKeys_));
        }
        return *this;
    }

private:
    void put(std::string_view name, nlohmann::json value);

    nlohmann::json& object_;
    bool snakeCaseKeys_;
};

template <class T>
nlohmann::json jsondetail::toJSON(const T& value, bool snakeCaseKeys) {
    if constexpr (JSONEncodableValue<T>) {
        return value.toJSON(snakeCaseKeys);
    } else if constexpr (JSONEncodableByTrait<T>) {
        return JSONValueCoding<T>::toJSON(value, snakeCaseKeys);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else if constexpr (std::is_same_v<T, Date>) {
        return dateToJSON(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return nlohmann::json(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return nlohmann::json(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return nlohmann::json(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return nlohmann::json(static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return nlohmann::json(std::string(std::string_view(value)));
    } else if constexpr (IsOptional<T>::value) {
        return value ? toJSON(*value, snakeCaseKeys) : nlohmann::json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        nlohmann::json array = nlohmann::json::array();
        array.get_ref<nlohmann::json::array_t&>().reserve(value.size());
        for (const auto& element : value) array.push_back(toJSON(element, snakeCaseKeys));
        return array;
    } else if constexpr (IsStringMap<T>::value) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, element] : value) object[key] = toJSON(element, snakeCaseKeys);
        return object;
    } else if constexpr (JSONEncodableRecord<T>) {
        nlohmann::json object = nlohmann::json::object();
        JSONObjectWriter writer(object, snakeCaseKeys);
        value.encode(writer);
        return object;
    } else {
        static_assert(unsupported<T>, "no JSON form: give the type encode(JSONObjectWriter&) or toJSON(bool)");
    }
}

}  // namespace qiv
