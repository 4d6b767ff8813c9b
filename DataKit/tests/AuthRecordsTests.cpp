#include "DataKit/Records/AuthRecords.h"

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

const std::string kTokens =
    R"("access_token":"at","access_expires_at":"2024-03-01T00:00:00.000Z",)"
    R"("refresh_token":"rt","refresh_expires_at":"2024-04-01T00:00:00.000Z")";
const std::string kUser =
    R"({"uid":"u-1","email_bound":false,"status":"active","created_at":"2023-01-01T00:00:00.000Z"})";

void expectFailure(const std::function<void()>& decode, Kind kind, const std::string& label) {
    try {
        decode();
        ADD_FAILURE() << label << " decoded";
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.kind(), kind) << label;
    }
}

TEST(AuthRecords, TokenPairReadsItsFourFields) {
    const auto pair = JSONCoding::decode<TokenPairDTO>("{" + kTokens + R"(,"extra":true})", true);
    EXPECT_EQ(pair, (TokenPairDTO{"at", *JSONCoding::parseDate("2024-03-01T00:00:00.000Z"), "rt",
                                  *JSONCoding::parseDate("2024-04-01T00:00:00.000Z")}));
}

TEST(AuthRecords, TokenPairFailsOnAMissingOrNullToken) {
    const std::pair<std::string, Kind> cases[] = {
        {R"({"access_token":"at","access_expires_at":"2024-03-01T00:00:00.000Z","refresh_token":"rt"})",
         Kind::keyNotFound},
        {R"({"access_token":null,"access_expires_at":"2024-03-01T00:00:00.000Z","refresh_token":"rt",)"
         R"("refresh_expires_at":"2024-04-01T00:00:00.000Z"})",
         Kind::valueNotFound},
    };
    for (const auto& c : cases) {
        expectFailure([&] { JSONCoding::decode<TokenPairDTO>(c.first, true); }, c.second, c.first);
    }
}

TEST(AuthRecords, AuthResultReadsTokensProfileAndFlagIgnoringExtraKeys) {
    const auto result =
        JSONCoding::decode<AuthResultDTO>("{" + kTokens + R"(,"user":)" + kUser + R"(,"is_new_account":true,"x":[1]})",
                                          true);
    EXPECT_EQ(result.accessToken, "at");
    EXPECT_EQ(result.refreshToken, "rt");
    EXPECT_EQ(result.user.uid, "u-1");
    EXPECT_TRUE(result.isNewAccount);
}

TEST(AuthRecords, AuthResultFailsWhole) {
    const std::string badUser = R"({"uid":"u-1","status":"active","created_at":"2023-01-01T00:00:00.000Z"})";
    const std::pair<std::string, Kind> cases[] = {
        {"{" + kTokens + R"(,"user":)" + kUser + "}", Kind::keyNotFound},                            // no flag
        {"{" + kTokens + R"(,"user":)" + badUser + R"(,"is_new_account":false})", Kind::keyNotFound},  // no email_bound
        {R"({"access_token":"at","access_expires_at":"March","refresh_token":"rt",)"
         R"("refresh_expires_at":"2024-04-01T00:00:00.000Z","user":)" +
             kUser + R"(,"is_new_account":false})",
         Kind::dataCorrupted},
    };
    for (const auto& c : cases) {
        expectFailure([&] { JSONCoding::decode<AuthResultDTO>(c.first, true); }, c.second, c.first);
    }
}

}  // namespace
}  // namespace qiv
