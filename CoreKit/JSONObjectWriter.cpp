#include "CoreKit/JSONObjectWriter.h"

#include "CoreKit/JSONCoding.h"

namespace qiv {

nlohmann::json jsondetail::dateToJSON(Date date) {
    return nlohmann::json(JSONCoding::formatDate(date));
}

JSONObjectWriter::JSONObjectWriter(nlohmann::json& object, bool snakeCaseKeys)
    : object_(object), snakeCaseKeys_(snakeCaseKeys) {
    if (!object_.is_object()) object_ = nlohmann::json::object();
}

void JSONObjectWriter::put(std::string_view name, nlohmann::json value) {
    object_[snakeCaseKeys_ ? JSONCoding::toSnakeCase(name) : std::string(name)] = std::move(value);
}

}  // namespace qiv
