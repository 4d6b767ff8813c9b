#include "DataKit/Records/PinRecords.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

PinnedScopeDTO decodePin(std::string_view text) {
    return JSONCoding::decode<PinnedScopeDTO>(text, /*snakeCaseKeys=*/true);
}

TEST(PinRecords, DecodesEveryMemberAndIgnoresUnknownKeys) {
    EXPECT_EQ(decodePin(R"({"scope":"province","node_id":null,"country_code":"CN","province_code":"GD","x":1})"),
              (PinnedScopeDTO{"province", std::nullopt, "CN", "GD"}));
    EXPECT_EQ(decodePin(R"({"scope":"planet"})"), (PinnedScopeDTO{"planet", std::nullopt, std::nullopt, std::nullopt}))
        << "a word outside the three is kept for the mapping to judge";
}

TEST(PinRecords, FailsOnlyOnAMissingOrWrongScopeOrAWronglyTypedMember) {
    const std::pair<const char*, Kind> cases[] = {
        {R"({"node_id":"n1"})", Kind::keyNotFound},
        {R"({"scope":null})", Kind::valueNotFound},
        {R"({"scope":3})", Kind::typeMismatch},
        {R"({"scope":"node","node_id":7})", Kind::typeMismatch},
    };
    for (const auto& [text, kind] : cases) {
        try {
            decodePin(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

TEST(PinRecords, EncodesSnakeCaseKeysAndLeavesAbsentMembersOut) {
    EXPECT_EQ(JSONCoding::encode(PinnedScopeDTO{"node", "n-1", std::nullopt, std::nullopt}, true),
              R"({"node_id":"n-1","scope":"node"})");
    EXPECT_EQ(JSONCoding::encode(PinnedScopeDTO{"country", std::nullopt, "JP", "13"}, true),
              R"({"country_code":"JP","province_code":"13","scope":"country"})");
}

TEST(PinRecords, EqualOnlyWhenAllFourMembersAre) {
    const PinnedScopeDTO pin{"node", "n1", "CN", std::nullopt};
    PinnedScopeDTO other = pin;
    EXPECT_EQ(pin, other);
    other.provinceCode = "";
    EXPECT_NE(pin, other) << "an empty text is not an absent one";
}

}  // namespace
}  // namespace qiv
