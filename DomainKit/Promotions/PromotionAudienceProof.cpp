#include "DomainKit/Promotions/PromotionAudienceProof.h"

#include <nlohmann/json.hpp>

namespace qiv {

std::optional<PromotionAudienceProof> PromotionAudienceProof::make(const UserProfile& profile, bool isStale) {
    if (isStale || profile.status != UserProfile::Status::Active) {
        return std::nullopt;
    }
    return PromotionAudienceProof{profile.uid};
}

void to_json(nlohmann::json& json, const PromotionAudienceProof& audience) {
    json = nlohmann::json{{"uid", audience.uid}};
}

void from_json(const nlohmann::json& json, PromotionAudienceProof& audience) {
    using TypeError = nlohmann::json::type_error;
    using OutOfRange = nlohmann::json::out_of_range;
    if (!json.is_object()) {
        throw TypeError::create(302, std::string("promotion audience must be an object, but is ") + json.type_name(),
                                &json);
    }
    const auto member = json.find("uid");
    if (member == json.end()) {
        throw OutOfRange::create(403, "promotion audience: key 'uid' not found", &json);
    }
    if (!member->is_string()) {
        throw TypeError::create(
            302, std::string("promotion audience: 'uid' must be a string, but is ") + member->type_name(), &json);
    }
    audience.uid = member->get<std::string>();
}

}  // namespace qiv
