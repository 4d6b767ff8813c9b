#include "DataKit/Records/AccountRecords.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

const Date kCreated = dateFromUnixMilliseconds(1'709'210'096'789);  // 2024-02-29T12:34:56.789Z

UserProfileDTO decodeProfile(std::string_view text) {
    return JSONCoding::decode<UserProfileDTO>(text, /*snakeCaseKeys=*/true);
}

TEST(AccountRecords, ProfileWithNullAndMissingOptionalsDecodesAndEncodesWithoutThem) {
    const auto profile = decodeProfile(
        R"({"uid":"u-1","display_id":null,"email_bound":false,"status":"active",)"
        R"("created_at":"2024-02-29T12:34:56.789Z","pinned":null})");
    EXPECT_EQ(profile, (UserProfileDTO{"u-1", std::nullopt, std::nullopt, false, "active", kCreated, std::nullopt}));
    EXPECT_EQ(JSONCoding::encode(profile, true),
              R"({"created_at":"2024-02-29T12:34:56.789Z","email_bound":false,"status":"active","uid":"u-1"})");
}

TEST(AccountRecords, ProfileFailsWholeOnAnyBadRequiredMemberOrBadPin) {
    const std::string tail = R"("status":"active","created_at":"2024-02-29T12:34:56.789Z")";
    const std::pair<std::string, Kind> table[] = {
        {R"({"uid":"u",)" + tail + "}", Kind::keyNotFound},                         // no email_bound
        {R"({"uid":7,"email_bound":true,)" + tail + "}", Kind::typeMismatch},       // uid a number
        {R"({"uid":null,"email_bound":true,)" + tail + "}", Kind::valueNotFound},   // uid null
        {R"({"uid":"u","email_bound":"yes",)" + tail + "}", Kind::typeMismatch},    // flag as text
        {R"({"uid":"u","email_bound":true,"email":3,)" + tail + "}", Kind::typeMismatch},
        {R"({"uid":"u","email_bound":true,"pinned":{"node_id":"n"},)" + tail + "}", Kind::keyNotFound},
        {R"({"uid":"u","email_bound":true,"status":"active","created_at":"yesterday"})", Kind::dataCorrupted},
    };
    for (const auto& [text, kind] : table) {
        try {
            decodeProfile(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

TEST(AccountRecords, ProfileKeepsAnyStatusWordAndItsPin) {
    const auto profile = decodeProfile(
        R"({"uid":"u","email":"a@b.c","email_bound":true,"status":"frozen","created_at":"2024-02-29T12:34:56.789Z",)"
        R"("pinned":{"scope":"country","country_code":"SG"},"future":{"x":1}})");
    EXPECT_EQ(profile.status, "frozen");
    EXPECT_EQ(profile.pinned, (PinnedScopeDTO{"country", std::nullopt, "SG", std::nullopt}));
}

TEST(AccountRecords, ProfileSurvivesItsOwnCodingAndDiffersByPin) {
    const UserProfileDTO profile{"u-9", "D-9", "x@y.z", true, "banned", kCreated,
                                 PinnedScopeDTO{"node", "n-3", "CN", std::nullopt}};
    const std::string text = JSONCoding::encode(profile, true);
    EXPECT_EQ(text,
              R"({"created_at":"2024-02-29T12:34:56.789Z","display_id":"D-9","email":"x@y.z","email_bound":true,)"
              R"("pinned":{"country_code":"CN","node_id":"n-3","scope":"node"},"status":"banned","uid":"u-9"})");
    EXPECT_EQ(decodeProfile(text), profile);

    UserProfileDTO unpinned = profile;
    unpinned.pinned.reset();
    EXPECT_NE(unpinned, profile);
}

}  // namespace
}  // namespace qiv
