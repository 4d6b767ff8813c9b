#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

// The JSON form of an enumeration that crosses between the application and
// the tunnel: an object with one key, the case name, holding an empty object or
// the case's values ("_0" for an unlabelled one).
namespace qiv::TunnelCaseCoding {

inline constexpr std::string_view keyCountDescription = "Invalid number of keys found, expected one.";

// {name: {}}
nlohmann::json encode(std::string_view name);
// {name: {"_0": value}}
nlohmann::json encode(std::string_view name, nlohmann::json value);

struct Case {
    std::string name;
    const nlohmann::json* value;  // the object under the case name
};

// Only keys that name a case count; exactly one must, and its value must be an
// object. Throws JSONDecodingError (typeMismatch) otherwise.
Case decode(const nlohmann::json& document, std::initializer_list<std::string_view> names);
// The case's "_0", required.
const nlohmann::json& unlabelled(const Case& found);

}  // namespace qiv::TunnelCaseCoding
