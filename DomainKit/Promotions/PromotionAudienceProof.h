#pragma once

#include "DomainKit/Account/UserProfile.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace qiv {

// The account for which promotions are fetched, shown and cached. It exists
// only while a fresh profile of an active account is signed in.
struct PromotionAudienceProof {
    std::string uid;

    // Nothing for a stale profile or an account that is not active.
    static std::optional<PromotionAudienceProof> make(const UserProfile& profile, bool isStale);

    bool operator==(const PromotionAudienceProof&) const = default;
};

// {"uid": "..."}. Reading throws nlohmann::json::exception when "uid" is
// missing or not a string.
void to_json(nlohmann::json& json, const PromotionAudienceProof& audience);
void from_json(const nlohmann::json& json, PromotionAudienceProof& audience);

}  // namespace qiv
