#include "DomainKit/Config/ConfigValue.h"

#include "CoreKit/JSONCoding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qiv {
namespace {

using Kind = ConfigValue::Kind;

ConfigValue decode(std::string_view text, bool snakeCaseKeys = false) {
    return JSONCoding::decode<ConfigValue>(text, snakeCaseKeys);
}

TEST(ConfigValue, ScalarsTakeTheFirstCaseThatReads) {
    const std::pair<const char*, ConfigValue> cases[] = {
        {"true", ConfigValue::fromBool(true)},
        {"7", ConfigValue::fromInt(7)},
        {"-9223372036854775808", ConfigValue::fromInt(INT64_MIN)},
        {"7.5", ConfigValue::fromDouble(7.5)},
        {"7.0", ConfigValue::fromDouble(7.0)},  // written with a fraction: a double, not an int
        {"1e2", ConfigValue::fromDouble(100.0)},
        {"9223372036854775808", ConfigValue::fromDouble(9223372036854775808.0)},  // beyond int64
        {R"("7")", ConfigValue::fromString("7")},
        {R"("")", ConfigValue::fromString("")},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(decode(text), expected) << text;
    }
    EXPECT_NE(ConfigValue::fromInt(1), ConfigValue::fromDouble(1.0)) << "different cases are never equal";
    EXPECT_NE(ConfigValue::fromBool(true), ConfigValue::fromInt(1));
}

TEST(ConfigValue, BareNullFailsWithItsOwnDescriptionWhateverTheKeyMode) {
    for (const bool snake : {false, true}) {
        try {
            decode("null", snake);
            ADD_FAILURE() << "a bare null decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), JSONDecodingError::Kind::dataCorrupted);
            EXPECT_EQ(error.description(), "无法识别的配置值类型");
        }
    }
}

TEST(ConfigValue, NestedNullsAreValuesAndObjectsWriteKeysInOrder) {
    const ConfigValue value = decode(R"({"b":[1,null,"x"],"a":null,"c":{}})");
    const ConfigValue expected = ConfigValue::fromObject({
        {"a", ConfigValue::null()},
        {"b", ConfigValue::fromArray({ConfigValue::fromInt(1), ConfigValue::null(), ConfigValue::fromString("x")})},
        {"c", ConfigValue::fromObject({})},
    });
    EXPECT_EQ(value, expected);
    EXPECT_EQ(JSONCoding::encode(value, false), R"({"a":null,"b":[1,null,"x"],"c":{}})");
    EXPECT_EQ(decode("[]"), ConfigValue::fromArray({}));
}

TEST(ConfigValue, ObjectKeysAreNeverConverted) {
    // A key-converting reader or writer must not touch configuration names.
    const ConfigValue value = decode(R"({"auth.email_bind.code_required":true,"linkDomain":{"inner_key":1}})", true);
    const auto object = value.objectValue();
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->contains("auth.email_bind.code_required"));
    ASSERT_TRUE(object->contains("linkDomain"));
    EXPECT_TRUE(object->at("linkDomain").objectValue()->contains("inner_key"));
    EXPECT_EQ(JSONCoding::encode(value, true),
              R"({"auth.email_bind.code_required":true,"linkDomain":{"inner_key":1}})");
}

TEST(ConfigValue, TypedReadersConvertOnlyBetweenNumbers) {
    EXPECT_EQ(ConfigValue::fromDouble(3.0).intValue(), 3);
    EXPECT_EQ(ConfigValue::fromDouble(-9223372036854775808.0).intValue(), INT64_MIN);
    EXPECT_EQ(ConfigValue::fromDouble(3.5).intValue(), std::nullopt);
    EXPECT_EQ(ConfigValue::fromDouble(9223372036854775808.0).intValue(), std::nullopt);
    EXPECT_EQ(ConfigValue::fromDouble(std::nan("")).intValue(), std::nullopt);
    EXPECT_EQ(ConfigValue::fromInt(4).doubleValue(), 4.0);
    EXPECT_EQ(ConfigValue::fromInt(1).boolValue(), std::nullopt);
    EXPECT_EQ(ConfigValue::fromString("1").intValue(), std::nullopt);
    EXPECT_EQ(ConfigValue::fromInt(1).stringValue(), std::nullopt);
    EXPECT_TRUE(ConfigValue::null().isNull());
    EXPECT_FALSE(ConfigValue::fromObject({}).isNull());

    EXPECT_EQ(ConfigValue::fromArray({}).stringListValue(), std::vector<std::string>{});
    EXPECT_EQ(ConfigValue::fromArray({ConfigValue::fromString("a"), ConfigValue::fromString("b")}).stringListValue(),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ConfigValue::fromArray({ConfigValue::fromString("a"), ConfigValue::fromInt(1)}).stringListValue(),
              std::nullopt);
    EXPECT_EQ(ConfigValue::fromString("a").stringListValue(), std::nullopt);
}

TEST(ConfigValue, KindsFollowTheDeclaredOrder) {
    EXPECT_EQ(ConfigValue::fromBool(false).kind(), Kind::Bool);
    EXPECT_EQ(ConfigValue::fromInt(0).kind(), Kind::Int);
    EXPECT_EQ(ConfigValue::fromDouble(0).kind(), Kind::Double);
    EXPECT_EQ(ConfigValue::fromString("").kind(), Kind::String);
    EXPECT_EQ(ConfigValue::fromArray({}).kind(), Kind::Array);
    EXPECT_EQ(ConfigValue::fromObject({}).kind(), Kind::Object);
    EXPECT_EQ(ConfigValue().kind(), Kind::Null);
}

}  // namespace
}  // namespace qiv
