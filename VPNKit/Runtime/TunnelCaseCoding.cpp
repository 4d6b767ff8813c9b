#include "VPNKit/Runtime/TunnelCaseCoding.h"

#include "CoreKit/JSONError.h"

namespace qiv::TunnelCaseCoding {

nlohmann::json encode(std::string_view name) {
    return nlohmann::json{{std::string(name), nlohmann::json::object()}};
}

nlohmann::json encode(std::string_view name, nlohmann::json value) {
    return nlohmann::json{{std::string(name), {{"_0", std::move(value)}}}};
}

Case decode(const nlohmann::json& document, std::initializer_list<std::string_view> names) {
    using Kind = JSONDecodingError::Kind;
    if (!document.is_object()) throw JSONDecodingError(Kind::typeMismatch, "expected an object");
    std::optional<Case> found;
    for (const std::string_view name : names) {
        const auto member = document.find(std::string(name));
        if (member == document.end()) continue;
        if (found) throw JSONDecodingError(Kind::typeMismatch, std::string(keyCountDescription));
        found = Case{std::string(name), &*member};
    }
    if (!found) throw JSONDecodingError(Kind::typeMismatch, std::string(keyCountDescription));
    if (!found->value->is_object()) {
        JSONDecodingError error(found->value->is_null() ? Kind::valueNotFound : Kind::typeMismatch,
                                "expected an object");
        error.prependKey(found->name);
        throw error;
    }
    return *found;
}

const nlohmann::json& unlabelled(const Case& found) {
    const auto value = found.value->find("_0");
    if (value == found.value->end()) {
        JSONDecodingError error(JSONDecodingError::Kind::keyNotFound, "no value under \"_0\"");
        error.prependKey(found.name);
        throw error;
    }
    return *value;
}

}  // namespace qiv::TunnelCaseCoding
