#include "DataKit/Records/PinRecords.h"

#include "DataKit/Records/NodeRecords.h"
#include "DataKit/tests/VPNRecordFixtures.h"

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
    EXPECT_EQ(JSONCoding::encode(PinnedScopeDTO{"country", std::nullopt, "JP", std::nullopt}, true),
              R"({"country_code":"JP","scope":"country"})");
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

TEST(PinRecords, PinBodyHoldsExactlyTheMembersThatArePresent) {
    const std::pair<PinNodeRequestDTO, const char*> cases[] = {
        {{"node", "jp-tyo-01", std::nullopt, std::nullopt}, R"({"node_id":"jp-tyo-01","scope":"node"})"},
        {{"country", std::nullopt, "jp", std::nullopt}, R"({"country_code":"jp","scope":"country"})"},
        {{"province", std::nullopt, std::nullopt, "GD"}, R"({"province_code":"GD","scope":"province"})"},
        {PinNodeRequestDTO::withNodeId("hk/01"), R"({"node_id":"hk/01"})"},
        {{}, "{}"},
        {{"", "", "", ""}, R"({"country_code":"","node_id":"","province_code":"","scope":""})"},
    };
    for (const auto& [body, json] : cases) {
        EXPECT_EQ(JSONCoding::encode(body, /*snakeCaseKeys=*/true), json);
    }
    EXPECT_NE(PinNodeRequestDTO::withNodeId("n"), (PinNodeRequestDTO{"node", "n", std::nullopt, std::nullopt}));
}

TEST(PinRecords, PinResultDecodesWithOrWithoutItsPin) {
    using test::kPinResultJSON;
    using test::patched;
    const auto result = test::decodeData<PinNodeResultDTO>(kPinResultJSON);
    EXPECT_EQ(result.pinnedNodeId, "jp-tyo-01");
    EXPECT_EQ(result.node.nodeId, "jp-tyo-01");
    EXPECT_EQ(result.node.countryCode, "jp");
    EXPECT_EQ(result.pinned, (PinnedScopeDTO{"country", std::nullopt, "jp", std::nullopt}));

    const auto bare = test::decodeData<PinNodeResultDTO>(
        patched(kPinResultJSON, R"([{"op":"remove","path":"/pinned"},{"op":"remove","path":"/pinned_node_id"}])"));
    EXPECT_EQ(bare, (PinNodeResultDTO{std::nullopt, result.node, std::nullopt}));
    EXPECT_EQ(test::decodeData<PinNodeResultDTO>(
                  patched(kPinResultJSON, R"([{"op":"replace","path":"/pinned","value":null}])")),
              (PinNodeResultDTO{"jp-tyo-01", result.node, std::nullopt}));
}

TEST(PinRecords, PinResultFailsOnAMissingNodeOrABadMember) {
    const std::tuple<const char*, Kind, const char*> cases[] = {
        {R"([{"op":"remove","path":"/node"}])", Kind::keyNotFound, "node"},
        {R"([{"op":"replace","path":"/node","value":null}])", Kind::valueNotFound, "node"},
        {R"([{"op":"remove","path":"/node/available"}])", Kind::keyNotFound, "node.available"},
        {R"([{"op":"replace","path":"/pinned","value":{"scope":1}}])", Kind::typeMismatch, "pinned.scope"},
        {R"([{"op":"replace","path":"/pinned_node_id","value":["jp-tyo-01"]}])", Kind::typeMismatch, "pinnedNodeId"},
    };
    for (const auto& [patch, kind, path] : cases) {
        const auto error = test::decodingError<PinNodeResultDTO>(test::patched(test::kPinResultJSON, patch));
        ASSERT_TRUE(error.has_value()) << patch;
        EXPECT_EQ(error->kind(), kind) << patch;
        EXPECT_EQ(error->path(), path) << patch;
    }
}

}  // namespace
}  // namespace qiv
