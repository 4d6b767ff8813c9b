#include "CoreKit/JSONCoding.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(JSONCodingKeys, FieldNamesToSnakeCase) {
    struct Case {
        const char* field;
        const char* key;
    };
    const Case cases[] = {
        {"accessExpiresAt", "access_expires_at"},
        {"requestID", "request_id"},
        {"myURLValue", "my_url_value"},
        {"ipv4Address", "ipv4_address"},
        {"device_id", "device_id"},
        {"", ""},
        {"a", "a"},
        {"etag", "etag"},
        {"rttMs", "rtt_ms"},
        {"isHTTPS", "is_https"},
        {"userID2", "user_id2"},
        {"ipV4Address", "ip_v4_address"},
        {"a1B2c", "a1_b2c"},  // digits never split a word
        {"ABc", "a_bc"},      // the first character is never part of a run
        {"URLValue", "u_rl_value"},
        {"Token", "token"},
        {"my_URL", "my__url"},
        {"中文Key", "中文_key"},  // non-ASCII passes through untouched
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSONCoding::toSnakeCase(c.field), c.key) << c.field;
    }
}

TEST(JSONCodingKeys, SnakeCaseKeysToFieldNames) {
    struct Case {
        const char* key;
        const char* field;
    };
    const Case cases[] = {
        {"access_token", "accessToken"},
        {"request_id", "requestId"},
        {"_one_two_", "_oneTwo_"},
        {"etag", "etag"},
        {"", ""},
        {"_", "_"},
        {"___", "___"},
        {"__private", "__private"},
        {"alreadyCamel", "alreadyCamel"},  // one piece: unchanged
        {"a__b", "aB"},                    // empty pieces dropped
        {"ACCESS_TOKEN", "accessToken"},
        {"request_ID", "requestId"},
        {"ipv4_address", "ipv4Address"},
        {"x_2y", "x2y"},
        {"refresh_interval_sec", "refreshIntervalSec"},
        {"__a_b__", "__aB__"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSONCoding::toCamelCase(c.key), c.field) << c.key;
    }
}

TEST(JSONCodingKeys, ConversionRoundTripsOrdinaryFieldNames) {
    for (const char* field : {"accessToken", "refreshExpiresAt", "ipv4Address", "sourceIndexes", "hasMore"}) {
        EXPECT_EQ(JSONCoding::toCamelCase(JSONCoding::toSnakeCase(field)), field);
    }
}

}  // namespace
}  // namespace qiv
