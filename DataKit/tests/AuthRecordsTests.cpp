#include "DataKit/Records/AuthRecords.h"

#include "CoreKit/DeviceIdentity.h"
#include "CoreKit/DeviceInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

const std::string kTokens = R"("access_token":"at","access_expires_at":"2024-03-01T00:00:00.000Z",)"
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

// A token at the limit reads; one byte more fails the whole record as
// corrupted data, whichever token it is and whichever record carries it.
TEST(AuthRecords, TokensLongerThanTheLimitFailTheRecord) {
    struct Case {
        bool authResult;
        std::string field;
        std::size_t length;
    };
    std::vector<Case> cases;
    for (const bool authResult : {false, true}) {
        for (const std::string field : {"accessToken", "refreshToken"}) {
            cases.push_back({authResult, field, maxTokenBytes});
            cases.push_back({authResult, field, maxTokenBytes + 1});
        }
    }
    for (const auto& c : cases) {
        const std::string token(c.length, 'T');
        const std::string access = c.field == "accessToken" ? token : "at";
        const std::string refresh = c.field == "refreshToken" ? token : "rt";
        std::string json = R"({"access_token":")" + access + R"(","access_expires_at":"2024-03-01T00:00:00.000Z",)" +
                           R"("refresh_token":")" + refresh + R"(","refresh_expires_at":"2024-04-01T00:00:00.000Z")";
        if (c.authResult) json += R"(,"user":)" + kUser + R"(,"is_new_account":false)";
        json += "}";
        const std::string label = std::string(c.authResult ? "AuthResultDTO " : "TokenPairDTO ") + c.field + " of " +
                                  std::to_string(c.length) + " bytes";
        try {
            const auto [gotAccess, gotRefresh] = [&] {
                if (c.authResult) {
                    const auto record = JSONCoding::decode<AuthResultDTO>(json, true);
                    return std::pair(record.accessToken, record.refreshToken);
                }
                const auto record = JSONCoding::decode<TokenPairDTO>(json, true);
                return std::pair(record.accessToken, record.refreshToken);
            }();
            EXPECT_LE(c.length, maxTokenBytes) << label << " decoded";
            EXPECT_EQ(gotAccess, access) << label;
            EXPECT_EQ(gotRefresh, refresh) << label;
        } catch (const JSONDecodingError& error) {
            EXPECT_GT(c.length, maxTokenBytes) << label << ": " << error.what();
            EXPECT_EQ(error.kind(), Kind::dataCorrupted) << label;
            EXPECT_EQ(error.path(), c.field) << label;
            EXPECT_EQ(std::string(error.what()).find("TTTT"), std::string::npos) << "the token stays out of the error";
        }
    }
}

TEST(AuthRecords, AuthResultReadsTokensProfileAndFlagIgnoringExtraKeys) {
    const auto result = JSONCoding::decode<AuthResultDTO>(
        "{" + kTokens + R"(,"user":)" + kUser + R"(,"is_new_account":true,"x":[1]})", true);
    EXPECT_EQ(result.accessToken, "at");
    EXPECT_EQ(result.refreshToken, "rt");
    EXPECT_EQ(result.user.uid, "u-1");
    EXPECT_TRUE(result.isNewAccount);
}

TEST(AuthRecords, AuthResultFailsWhole) {
    const std::string badUser = R"({"uid":"u-1","status":"active","created_at":"2023-01-01T00:00:00.000Z"})";
    const std::pair<std::string, Kind> cases[] = {
        {"{" + kTokens + R"(,"user":)" + kUser + "}", Kind::keyNotFound},                              // no flag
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

const DeviceMetaDTO kMeta{"x86_64", "6.1.0"};
const DeviceCredentials kCredentials{"6f1f9c62-0d3e-4b6e-9a41-3f1c2b7d8e90", Bytes(32, 0xFB)};

TEST(AuthRecords, DeviceKeyTravelsAs44Base64CharactersWithOnePad) {
    const std::string key = kCredentials.deviceKeyBase64();
    EXPECT_EQ(key.size(), 44u);
    EXPECT_EQ(key.back(), '=');
    EXPECT_NE(key[42], '=');
    EXPECT_EQ(key, "+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/s=");
}

TEST(AuthRecords, DeviceSignInBodyHasExactlyDeviceAndKey) {
    const DeviceAuthRequestDTO body{kMeta, kCredentials.deviceKeyBase64()};
    EXPECT_EQ(
        JSONCoding::encode(body, true),
        R"({"device":{"model":"x86_64","os_version":"6.1.0"},"device_key":"+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/s="})");
}

TEST(AuthRecords, LoginBodyAlwaysCarriesAllFourKeys) {
    const LoginRequestDTO body{"a@b.c", "", kMeta, "a2V5"};
    EXPECT_EQ(
        JSONCoding::encode(body, true),
        R"({"device":{"model":"x86_64","os_version":"6.1.0"},"device_key":"a2V5","email":"a@b.c","password":""})");
}

TEST(AuthRecords, RefreshBodyCarriesTheToken) {
    EXPECT_EQ(JSONCoding::encode(RefreshRequestDTO{"rt-1"}, true), R"({"refresh_token":"rt-1"})");
}

TEST(AuthRecords, DeviceDescriptionReadsBackAndFailsWithoutVersion) {
    EXPECT_EQ(JSONCoding::decode<DeviceMetaDTO>(JSONCoding::encode(kMeta, true), true), kMeta);
    expectFailure([] { JSONCoding::decode<DeviceMetaDTO>(R"({"model":"m"})", true); }, Kind::keyNotFound, "no version");
    EXPECT_EQ(DeviceMetaDTO::current(), (DeviceMetaDTO{DeviceInfo::modelIdentifier(), DeviceInfo::osVersion()}));
}

TEST(AuthRecords, DescriptionsNeverShowSecrets) {
    const std::string key = kCredentials.deviceKeyBase64();
    const auto tokens = JSONCoding::decode<TokenPairDTO>(
        R"({"access_token":"ACCESS-SECRET","access_expires_at":"2024-03-01T00:00:00.000Z",)"
        R"("refresh_token":"REFRESH-SECRET","refresh_expires_at":"2024-04-01T00:00:00.000Z"})",
        true);
    AuthResultDTO result;
    result.accessToken = "ACCESS-SECRET";
    result.refreshToken = "REFRESH-SECRET";
    result.user.email = "bob@example.org";
    const std::string texts[] = {
        testing::PrintToString(DeviceAuthRequestDTO{kMeta, key}),
        testing::PrintToString(LoginRequestDTO{"bob@example.org", "PASSWORD-SECRET", kMeta, key}),
        testing::PrintToString(RefreshRequestDTO{"REFRESH-SECRET"}),
        testing::PrintToString(tokens),
        testing::PrintToString(result),
    };
    for (const auto& text : texts) {
        for (const std::string& secret : {key, std::string("PASSWORD-SECRET"), std::string("ACCESS-SECRET"),
                                          std::string("REFRESH-SECRET"), std::string("bob@")}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
        EXPECT_NE(text.find("<private>"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace qiv
