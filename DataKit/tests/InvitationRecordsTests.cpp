#include "DataKit/Records/InvitationRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

const Date kUpdated = dateFromUnixMilliseconds(1'709'280'000'000);  // 2024-03-01T08:00:00Z
const Date kEnds = dateFromUnixMilliseconds(1'711'929'600'000);     // 2024-04-01T00:00:00Z

template <class Record>
Record decode(std::string_view text) {
    return JSONCoding::decode<Record>(text, /*snakeCaseKeys=*/true);
}

template <class Record>
void expectFailures(const std::pair<std::string, Kind>* begin, const std::pair<std::string, Kind>* end) {
    for (auto it = begin; it != end; ++it) {
        try {
            decode<Record>(it->first);
            ADD_FAILURE() << it->first << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), it->second) << it->first << " -> " << error.what();
        }
    }
}

TEST(InvitationRecords, StateDecodesWithCampaignsReadAsContentItems) {
    const auto state = decode<OperationsInviteDTO>(R"({
        "code": "QIV8K2", "invited_count": 100, "count_capped": true, "invite_url": "https://example.invalid/i",
        "campaigns": [
            {"id": "camp-1", "version": 4, "updated_at": "2024-03-01T08:00:00Z",
             "data": {"title": "邀请好友", "body": "每邀请一位得 3 天", "status": "active",
                      "ends_at": "2024-04-01T00:00:00Z", "reward_days": 3, "sort": 1}}
        ]
    })");
    OperationsContentDataDTO campaign{"邀请好友",   "每邀请一位得 3 天", "active", std::nullopt, kEnds, 1,
                                      std::nullopt, std::nullopt,        3,        std::nullopt};
    EXPECT_EQ(state, (OperationsInviteDTO{"QIV8K2", 100, true, {{"camp-1", 4, kUpdated, campaign}}}));
}

TEST(InvitationRecords, StateWithNoCampaignsAndNoInviteesDecodes) {
    EXPECT_EQ(decode<OperationsInviteDTO>(R"({"code":"A","invited_count":0,"count_capped":false,"campaigns":[]})"),
              (OperationsInviteDTO{"A", 0, false, {}}));
}

TEST(InvitationRecords, AnyFaultFailsTheWholeState) {
    const std::string campaignWithoutStatus =
        R"({"id":"c","version":1,"updated_at":"2024-03-01T08:00:00Z","data":{"title":"T","body":"B"}})";
    const std::pair<std::string, Kind> cases[] = {
        {R"({"code":"A","invited_count":0,"campaigns":[]})", Kind::keyNotFound},  // no count_capped
        {R"({"code":"A","invited_count":"3","count_capped":false,"campaigns":[]})", Kind::typeMismatch},
        {R"({"code":"A","invited_count":2.5,"count_capped":false,"campaigns":[]})", Kind::typeMismatch},
        {R"({"code":null,"invited_count":0,"count_capped":false,"campaigns":[]})", Kind::valueNotFound},
        {R"({"code":"A","invited_count":0,"count_capped":"false","campaigns":[]})", Kind::typeMismatch},
        {R"({"code":"A","invited_count":0,"count_capped":false})", Kind::keyNotFound},
        {R"({"code":"A","invited_count":0,"count_capped":false,"campaigns":null})", Kind::valueNotFound},
        {R"({"code":"A","invited_count":0,"count_capped":false,"campaigns":[)" + campaignWithoutStatus + "]}",
         Kind::keyNotFound},
    };
    expectFailures<OperationsInviteDTO>(std::begin(cases), std::end(cases));
}

TEST(InvitationRecords, BindBodyCarriesTheCodeExactlyAsGiven) {
    for (const std::string code : {"QIV8K2", " qiv8k2 ", "", "码/\"x\""}) {
        const std::string body = JSONCoding::encode(OperationsInviteBindRequestDTO{code}, true);
        const auto parsed = JSONCoding::parse(body);
        ASSERT_TRUE(parsed.is_object()) << body;
        EXPECT_EQ(parsed.size(), 1u) << body;
        EXPECT_EQ(parsed.at("code"), code) << body;
    }
    EXPECT_EQ(JSONCoding::encode(OperationsInviteBindRequestDTO{"a/B"}, true), R"({"code":"a/B"})");
}

TEST(InvitationRecords, BindResultNeedsItsFlagWhateverItSays) {
    EXPECT_EQ(decode<OperationsInviteBindResultDTO>(R"({"bound":false})"), OperationsInviteBindResultDTO{false});
    EXPECT_EQ(decode<OperationsInviteBindResultDTO>(R"({"bound":true})"), OperationsInviteBindResultDTO{true});
    const std::pair<std::string, Kind> cases[] = {
        {"{}", Kind::keyNotFound},
        {R"({"bound":null})", Kind::valueNotFound},
        {R"({"bound":"yes"})", Kind::typeMismatch},
    };
    expectFailures<OperationsInviteBindResultDTO>(std::begin(cases), std::end(cases));
}

TEST(InvitationRecords, ClaimResultIsAWholeNumberOfSeconds) {
    EXPECT_EQ(decode<OperationsInviteClaimResultDTO>(R"({"awarded_seconds":0})").awardedSeconds, 0);
    EXPECT_EQ(decode<OperationsInviteClaimResultDTO>(R"({"awarded_seconds":86400})").awardedSeconds, 86400);
    EXPECT_EQ(decode<OperationsInviteClaimResultDTO>(R"({"awarded_seconds":-60})").awardedSeconds, -60)
        << "the record checks no range";
    const std::pair<std::string, Kind> cases[] = {
        {R"({"awarded_seconds":1.5})", Kind::typeMismatch},
        {R"({"awarded_seconds":"86400"})", Kind::typeMismatch},
        {R"({"awarded_seconds":null})", Kind::valueNotFound},
        {"{}", Kind::keyNotFound},
    };
    expectFailures<OperationsInviteClaimResultDTO>(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace qiv
