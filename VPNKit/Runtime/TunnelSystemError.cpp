#include "VPNKit/Runtime/TunnelSystemError.h"

#include "CoreKit/JSONObjectReader.h"

namespace qiv {
namespace {

TunnelSystemError read(const nlohmann::json& value, int depth) {
    const JSONObjectReader reader(value, false);
    TunnelSystemError error{
        .domain = reader.required<std::string>("domain"),
        .code = reader.required<std::int64_t>("code"),
        .description = reader.required<std::string>("description"),
        .underlying = nullptr,
    };
    const nlohmann::json* inner = reader.raw("underlying");
    if (inner != nullptr && inner->is_object() && depth < TunnelSystemError::maxReadDepth) {
        error.underlying = std::make_shared<const TunnelSystemError>(read(*inner, depth + 1));
    }
    return error;
}

}  // namespace

nlohmann::json TunnelSystemError::toJSON(bool snakeCaseKeys) const {
    nlohmann::json object{{"domain", domain}, {"code", code}, {"description", description}};
    if (underlying) object["underlying"] = underlying->toJSON(snakeCaseKeys);
    return object;
}

TunnelSystemError TunnelSystemError::fromJSON(const JSONValueReader& reader) {
    return read(reader.json(), 1);
}

bool TunnelSystemError::operator==(const TunnelSystemError& other) const {
    if (domain != other.domain || code != other.code || description != other.description) return false;
    if (!underlying || !other.underlying) return !underlying && !other.underlying;
    return *underlying == *other.underlying;
}

}  // namespace qiv
