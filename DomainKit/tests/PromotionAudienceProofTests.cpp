#include "DomainKit/Promotions/PromotionAudienceProof.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qiv {
namespace {

UserProfile profile(std::string uid, UserProfile::Status status) {
    UserProfile result;
    result.uid = std::move(uid);
    result.status = status;
    result.email = "a@example.com";
    result.emailBound = true;
    return result;
}

TEST(PromotionAudienceProof, OnlyAFreshActiveProfileHasAnAudience) {
    EXPECT_EQ(PromotionAudienceProof::make(profile("u1", UserProfile::Status::Active), true), std::nullopt);
    EXPECT_EQ(PromotionAudienceProof::make(profile("u1", UserProfile::Status::Banned), true), std::nullopt);
    EXPECT_EQ(PromotionAudienceProof::make(profile("u1", UserProfile::Status::Banned), false), std::nullopt);

    const auto audience = PromotionAudienceProof::make(profile("u1", UserProfile::Status::Active), false);
    ASSERT_TRUE(audience.has_value());
    EXPECT_EQ(audience->uid, "u1");
}

TEST(PromotionAudienceProof, AudiencesCompareByUid) {
    auto other = profile("u1", UserProfile::Status::Active);
    other.email.reset();
    other.displayId = "Q12345";
    EXPECT_EQ(PromotionAudienceProof::make(profile("u1", UserProfile::Status::Active), false),
              PromotionAudienceProof::make(other, false));
    EXPECT_NE(PromotionAudienceProof::make(profile("u1", UserProfile::Status::Active), false),
              PromotionAudienceProof::make(profile("u2", UserProfile::Status::Active), false));
}

TEST(PromotionAudienceProof, JsonRoundTrip) {
    const PromotionAudienceProof audience{"用户-7"};
    const nlohmann::json json = audience;
    EXPECT_EQ(json, nlohmann::json::parse(R"({"uid":"用户-7"})"));
    EXPECT_EQ(json.get<PromotionAudienceProof>(), audience);
    // Unknown members are ignored.
    EXPECT_EQ(nlohmann::json::parse(R"({"uid":"u1","extra":1})").get<PromotionAudienceProof>().uid, "u1");
}

TEST(PromotionAudienceProof, ReadingRejectsAMissingOrNonTextUid) {
    for (const char* text : {R"({})", R"({"UID":"u1"})", R"({"uid":null})", R"({"uid":7})", R"(["u1"])", R"("u1")"}) {
        const auto json = nlohmann::json::parse(text);
        try {
            (void)json.get<PromotionAudienceProof>();
            ADD_FAILURE() << "accepted " << text;
        } catch (const nlohmann::json::exception& error) {
            EXPECT_NE(std::string(error.what()).find("promotion audience"), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace qiv
