#include "CoreKit/JSONCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

const Date kLeapDay = dateFromUnixMilliseconds(1'709'210'096'789);  // 2024-02-29T12:34:56.789Z

struct LoginRequestDTO {
    std::string email;
    std::optional<std::string> code;
    Date at;
    std::vector<std::string> tags;
    bool operator==(const LoginRequestDTO&) const = default;

    void encode(JSONObjectWriter& w) const {
        w.field("email", email);
        w.field("code", code);
        w.field("at", at);
        w.field("tags", tags);
    }
    static LoginRequestDTO decode(const JSONObjectReader& r) {
        return {r.required<std::string>("email"), r.optional<std::string>("code"), r.required<Date>("at"),
                r.required<std::vector<std::string>>("tags")};
    }
};

struct SessionDTO {
    std::string accessToken;
    Date accessExpiresAt;
    std::optional<std::string> displayId;
    std::int64_t quota = 0;
    std::map<std::string, std::string> props;
    bool operator==(const SessionDTO&) const = default;

    void encode(JSONObjectWriter& w) const {
        w.field("accessToken", accessToken)
            .field("accessExpiresAt", accessExpiresAt)
            .field("displayId", displayId)
            .field("quota", quota)
            .field("props", props);
    }
    static SessionDTO decode(const JSONObjectReader& r) {
        return {r.required<std::string>("accessToken"), r.required<Date>("accessExpiresAt"),
                r.optional<std::string>("displayId"), r.required<std::int64_t>("quota"),
                r.required<std::map<std::string, std::string>>("props")};
    }
};

struct ItemDTO {
    std::string title;
    Date at;
    bool operator==(const ItemDTO&) const = default;

    void encode(JSONObjectWriter& w) const { w.field("title", title).field("at", at); }
    static ItemDTO decode(const JSONObjectReader& r) {
        return {r.required<std::string>("title"), r.required<Date>("at")};
    }
};

struct PageDTO {
    std::vector<ItemDTO> items;
    std::optional<std::string> nextCursor;
    bool operator==(const PageDTO&) const = default;

    static PageDTO decode(const JSONObjectReader& r) {
        return {r.required<std::vector<ItemDTO>>("items"), r.optional<std::string>("nextCursor")};
    }
};

struct EnvelopeDTO {
    std::int64_t code = 0;
    std::optional<PageDTO> data;
    bool operator==(const EnvelopeDTO&) const = default;

    static EnvelopeDTO decode(const JSONObjectReader& r) {
        return {r.required<std::int64_t>("code"), r.optional<PageDTO>("data")};
    }
};

// A record that spells its wire key itself.
struct DeclaredKeyDTO {
    std::string deviceId;
    static DeclaredKeyDTO decode(const JSONObjectReader& r) { return {r.required<std::string>("device_id")}; }
};

struct ErrorReportDTO {
    std::string errorCode;
    std::map<std::string, std::string> props;
    bool operator==(const ErrorReportDTO&) const = default;

    void encode(JSONObjectWriter& w) const { w.field("errorCode", errorCode).field("props", props); }
    static ErrorReportDTO decode(const JSONObjectReader& r) {
        return {r.required<std::string>("errorCode"), r.required<std::map<std::string, std::string>>("props")};
    }
};

struct NumbersDTO {
    std::int64_t smallest = 0;
    std::int64_t largest = 0;
    std::uint64_t unsignedLargest = 0;
    double ratio = 0;
    bool flag = false;
    bool operator==(const NumbersDTO&) const = default;

    void encode(JSONObjectWriter& w) const {
        w.field("smallest", smallest)
            .field("largest", largest)
            .field("unsignedLargest", unsignedLargest)
            .field("ratio", ratio)
            .field("flag", flag);
    }
    static NumbersDTO decode(const JSONObjectReader& r) {
        return {r.required<std::int64_t>("smallest"), r.required<std::int64_t>("largest"),
                r.required<std::uint64_t>("unsignedLargest"), r.required<double>("ratio"), r.required<bool>("flag")};
    }
};

// Reads any JSON value and writes an empty object.
struct AnyValue {
    bool operator==(const AnyValue&) const = default;
    nlohmann::json toJSON(bool) const { return nlohmann::json::object(); }
    static AnyValue fromJSON(const JSONValueReader&) { return {}; }
};

// One bare scalar, tried as bool, integer, double, text in that order.
struct Scalar {
    std::variant<bool, std::int64_t, double, std::string> value;
    bool operator==(const Scalar&) const = default;

    nlohmann::json toJSON(bool) const {
        return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
    }
    static Scalar fromJSON(const JSONValueReader& v) {
        if (auto b = v.tryAs<bool>()) return {*b};
        if (auto i = v.tryAs<std::int64_t>()) return {*i};
        if (auto d = v.tryAs<double>()) return {*d};
        if (auto s = v.tryAs<std::string>()) return {*s};
        v.fail("无法识别的标量");
    }
};

enum class Level { normal, busy, unknown };

}  // namespace

template <>
struct JSONValueCoding<Level> {
    static nlohmann::json toJSON(const Level& level, bool) { return level == Level::busy ? "busy" : "normal"; }
    static Level fromJSON(const JSONValueReader& v) {
        const auto word = v.as<std::string>();
        return word == "normal" ? Level::normal : word == "busy" ? Level::busy : Level::unknown;
    }
};

namespace {

template <class T>
JSONDecodingError decodeError(std::string_view body, bool snakeCaseKeys) {
    try {
        (void)JSONCoding::decode<T>(body, snakeCaseKeys);
    } catch (const JSONDecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded without error: " << body;
    return JSONDecodingError(Kind::dataCorrupted, "no error");
}

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::dataCorrupted: return "dataCorrupted";
        case Kind::keyNotFound: return "keyNotFound";
        case Kind::valueNotFound: return "valueNotFound";
        case Kind::typeMismatch: return "typeMismatch";
    }
    return "?";
}

TEST(JSONCodingRecords, WritesSnakeCaseKeysSortedAndCompact) {
    const SessionDTO session{"a/b", kLeapDay, std::nullopt, -5, {{"errorCode", "E1"}, {"b", "中文"}}};
    EXPECT_EQ(JSONCoding::encode(session, true),
              R"({"access_expires_at":"2024-02-29T12:34:56.789Z","access_token":"a/b",)"
              R"("props":{"b":"中文","errorCode":"E1"},"quota":-5})");
    EXPECT_EQ(JSONCoding::encode(session, false),
              R"({"accessExpiresAt":"2024-02-29T12:34:56.789Z","accessToken":"a/b",)"
              R"("props":{"b":"中文","errorCode":"E1"},"quota":-5})");
}

TEST(JSONCodingRecords, RoundTripsInBothKeyModes) {
    const LoginRequestDTO login{"a@example.com", "123456", kLeapDay, {"x", "y/z"}};
    const SessionDTO session{"token", kLeapDay, "D-1", 7, {{"error_code", "E"}}};
    for (const bool snake : {true, false}) {
        EXPECT_EQ(JSONCoding::decode<LoginRequestDTO>(JSONCoding::encode(login, snake), snake), login);
        EXPECT_EQ(JSONCoding::decode<SessionDTO>(JSONCoding::encode(session, snake), snake), session);
    }
    EXPECT_EQ(JSONCoding::encode(LoginRequestDTO{"a@example.com", std::nullopt, Date{}, {}}, true),
              R"({"at":"1970-01-01T00:00:00.000Z","email":"a@example.com","tags":[]})");
}

TEST(JSONCodingRecords, ReadingConvertsKeysOnlyWhenAsked) {
    const std::string body = R"({"access_token":"t","device_id":"d"})";
    struct TokenDTO {
        std::string accessToken;
        static TokenDTO decode(const JSONObjectReader& r) { return {r.required<std::string>("accessToken")}; }
    };
    EXPECT_EQ(JSONCoding::decode<TokenDTO>(body, true).accessToken, "t");
    EXPECT_EQ(JSONCoding::decode<DeclaredKeyDTO>(body, false).deviceId, "d");

    // Converted, device_id is deviceId: a record asking for device_id finds nothing.
    const auto declared = decodeError<DeclaredKeyDTO>(body, true);
    EXPECT_EQ(declared.kind(), Kind::keyNotFound);
    EXPECT_EQ(declared.path(), "device_id");
    const auto preserved = decodeError<TokenDTO>(body, false);
    EXPECT_EQ(preserved.kind(), Kind::keyNotFound);
    EXPECT_EQ(preserved.path(), "accessToken");

    const auto json = JSONCoding::parse(body);
    EXPECT_EQ(JSONObjectReader(json, true).keys(), (std::vector<std::string>{"accessToken", "deviceId"}));
    EXPECT_EQ(JSONObjectReader(json, false).keys(), (std::vector<std::string>{"access_token", "device_id"}));
}

TEST(JSONCodingRecords, NestedRecordsShareTheKeyMode) {
    const std::string body =
        R"({"code":0,"msg":"ok","data":{"items":[{"title":"a","at":"2024-01-01T00:00:00Z","extra":1}],"next_cursor":"c2"}})";
    const auto envelope = JSONCoding::decode<EnvelopeDTO>(body, true);
    ASSERT_TRUE(envelope.data.has_value());
    EXPECT_EQ(envelope.data->nextCursor, "c2");
    ASSERT_EQ(envelope.data->items.size(), 1u);
    EXPECT_EQ(envelope.data->items[0].title, "a");
    EXPECT_EQ(JSONCoding::formatDate(envelope.data->items[0].at), "2024-01-01T00:00:00.000Z");

    // Without conversion the nested next_cursor is not the field nextCursor.
    EXPECT_EQ(JSONCoding::decode<EnvelopeDTO>(body, false).data->nextCursor, std::nullopt);
    // A missing or null optional member is absent.
    EXPECT_EQ(JSONCoding::decode<EnvelopeDTO>(R"({"code":0})", true).data, std::nullopt);
    EXPECT_EQ(JSONCoding::decode<EnvelopeDTO>(R"({"code":0,"data":null})", true).data, std::nullopt);
}

TEST(JSONCodingRecords, EachFailureNamesItsKindAndPath) {
    const std::string ok = R"({"title":"a","at":"2024-01-01T00:00:00Z"})";
    struct Case {
        std::string body;
        Kind kind;
        const char* path;
    };
    const Case cases[] = {
        {R"({})", Kind::keyNotFound, "code"},
        {R"({"code":null})", Kind::valueNotFound, "code"},
        {R"({"code":"0"})", Kind::typeMismatch, "code"},
        {R"({"code":1.5})", Kind::typeMismatch, "code"},
        {R"({"code":0,"data":[]})", Kind::typeMismatch, "data"},
        {R"({"code":0,"data":{"next_cursor":"x"}})", Kind::keyNotFound, "data.items"},
        {R"({"code":0,"data":{"items":null}})", Kind::valueNotFound, "data.items"},
        {R"({"code":0,"data":{"items":{}}})", Kind::typeMismatch, "data.items"},
        {R"({"code":0,"data":{"items":[)" + ok + "," + ok + R"(,{"title":"c","at":"2024-13-01T00:00:00Z"}]}})",
         Kind::dataCorrupted, "data.items[2].at"},
        {R"({"code":0,"data":{"items":[{"title":"a","at":0}]}})", Kind::typeMismatch, "data.items[0].at"},
        {R"({"code":0,"data":{"items":[)" + ok + R"(,null]}})", Kind::valueNotFound, "data.items[1]"},
        {R"({"code":0,"data":{"items":[{"at":"2024-01-01T00:00:00Z"}]}})", Kind::keyNotFound, "data.items[0].title"},
        {R"({"code":0,"data":{"items":[],"next_cursor":5}})", Kind::typeMismatch, "data.nextCursor"},
        {R"([])", Kind::typeMismatch, ""},
        {R"(null)", Kind::valueNotFound, ""},
        {R"({"code":0)", Kind::dataCorrupted, ""},
        {R"()", Kind::dataCorrupted, ""},
        {R"(<html><body>502</body></html>)", Kind::dataCorrupted, ""},
        {R"({"code":0} x)", Kind::dataCorrupted, ""},
    };
    for (const auto& c : cases) {
        const auto error = decodeError<EnvelopeDTO>(c.body, true);
        EXPECT_EQ(kindName(error.kind()), std::string(kindName(c.kind))) << c.body;
        EXPECT_EQ(error.path(), c.path) << c.body;
    }
}

TEST(JSONCodingRecords, BadDateFailsWithTheReceivedText) {
    const auto error =
        decodeError<EnvelopeDTO>(R"({"code":0,"data":{"items":[{"title":"a","at":"2024-01-01T00:00:00"}]}})", true);
    EXPECT_EQ(error.kind(), Kind::dataCorrupted);
    EXPECT_EQ(error.description(), "不是合法的 RFC 3339 时间：2024-01-01T00:00:00");
    EXPECT_STREQ(error.what(), "data.items[0].at: 不是合法的 RFC 3339 时间：2024-01-01T00:00:00");
}

TEST(JSONCodingRecords, OneBadElementFailsTheWholeList) {
    const auto error =
        decodeError<LoginRequestDTO>(R"({"email":"e","at":"2024-01-01T00:00:00Z","tags":["a","b",3]})", false);
    EXPECT_EQ(error.kind(), Kind::typeMismatch);
    EXPECT_EQ(error.path(), "tags[2]");

    const auto mapError = decodeError<SessionDTO>(
        R"({"access_token":"t","access_expires_at":"2024-01-01T00:00:00Z","quota":1,"props":{"ok":"x","bad":false}})",
        true);
    EXPECT_EQ(mapError.kind(), Kind::typeMismatch);
    EXPECT_EQ(mapError.path(), "props.bad");
}

TEST(JSONCodingRecords, PlainMapKeysAreNeverConverted) {
    const ErrorReportDTO report{"E42", {{"errorCode", "x"}, {"retry_after", "3"}}};
    const std::string body = JSONCoding::encode(report, true);
    EXPECT_EQ(body, R"({"error_code":"E42","props":{"errorCode":"x","retry_after":"3"}})");
    EXPECT_EQ(JSONCoding::decode<ErrorReportDTO>(body, true), report);

    // The keyed reading of an object of values does convert; a plain map does not.
    const auto items = JSONCoding::parse(R"({"browser.home_url":"u","feature_flag":true})");
    const auto asMap = JSONCoding::fromJSON<std::map<std::string, nlohmann::json>>(items, true);
    EXPECT_EQ(asMap.count("browser.home_url"), 1u);
    EXPECT_EQ(asMap.count("feature_flag"), 1u);
    const auto members = JSONObjectReader(items, true).members<nlohmann::json>();
    EXPECT_EQ(members.count("browser.homeUrl"), 1u);
    EXPECT_EQ(members.count("featureFlag"), 1u);
    EXPECT_EQ(JSONObjectReader(items, false).members<nlohmann::json>(), asMap);
}

TEST(JSONCodingRecords, KeysThatConvertAlikeResolveToTheFirstInKeyOrder) {
    const auto json = JSONCoding::parse(R"({"a_b":2,"aB":1})");
    EXPECT_EQ(JSONObjectReader(json, true).required<int>("aB"), 1);
    EXPECT_EQ(JSONObjectReader(json, false).required<int>("a_b"), 2);
}

TEST(JSONCodingRecords, IntegerExtremesRoundTripExactly) {
    const NumbersDTO numbers{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                             std::numeric_limits<std::uint64_t>::max(), 0.1, true};
    const std::string body = JSONCoding::encode(numbers, true);
    EXPECT_EQ(body, R"({"flag":true,"largest":9223372036854775807,"ratio":0.1,"smallest":-9223372036854775808,)"
                    R"("unsigned_largest":18446744073709551615})");
    EXPECT_EQ(JSONCoding::decode<NumbersDTO>(body, true), numbers);
}

TEST(JSONCodingRecords, IntegersReadOnlyWholeNumbersInRange) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;  // none: typeMismatch
    };
    const Case int64Cases[] = {
        {"3", 3},
        {"-3", -3},
        {"-0", 0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        // A fraction or an exponent makes a number the wrong type, even when whole.
        {"3.0", std::nullopt},
        {"0.0", std::nullopt},
        {"-0.0", std::nullopt},
        {"1e2", std::nullopt},
        {"1E2", std::nullopt},
        {"1e0", std::nullopt},
        {"1400.0", std::nullopt},
        {"9007199254740991.0", std::nullopt},
        {"1.5", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"9.3e18", std::nullopt},
        {"true", std::nullopt},
        {R"("3")", std::nullopt},
        {"[3]", std::nullopt},
    };
    for (const auto& c : int64Cases) {
        if (c.expected) {
            EXPECT_EQ(JSONCoding::decode<std::int64_t>(c.text, false), *c.expected) << c.text;
        } else {
            EXPECT_EQ(decodeError<std::int64_t>(c.text, false).kind(), Kind::typeMismatch) << c.text;
        }
    }
    EXPECT_EQ(decodeError<std::int64_t>("null", false).kind(), Kind::valueNotFound);
    EXPECT_EQ(decodeError<std::int64_t>("1e400", false).kind(), Kind::dataCorrupted);

    EXPECT_EQ(JSONCoding::decode<std::int32_t>("2147483647", false), 2147483647);
    EXPECT_EQ(JSONCoding::decode<std::int32_t>("-2147483648", false), -2147483647 - 1);
    EXPECT_EQ(decodeError<std::int32_t>("2147483648", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodeError<std::int32_t>("-2147483649", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(JSONCoding::decode<std::uint8_t>("255", false), 255);
    EXPECT_EQ(decodeError<std::uint8_t>("256", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(JSONCoding::decode<std::uint64_t>("18446744073709551615", false),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(decodeError<std::uint64_t>("4e15", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodeError<std::uint64_t>("1e19", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodeError<std::uint8_t>("1.0", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodeError<std::int32_t>("-0.0", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodeError<std::uint64_t>("18446744073709551616", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodeError<std::uint64_t>("-1", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodeError<std::uint64_t>("0.5", false).kind(), Kind::typeMismatch);

    EXPECT_EQ(JSONCoding::decode<double>("3", false), 3.0);
    EXPECT_EQ(JSONCoding::decode<double>("3.0", false), 3.0);
    EXPECT_EQ(JSONCoding::decode<double>("-2.5e-3", false), -0.0025);
    EXPECT_EQ(decodeError<double>(R"("1")", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodeError<bool>("1", false).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodeError<std::string>("1", false).kind(), Kind::typeMismatch);
}

TEST(JSONCodingRecords, BoundedIntegersHonourBothBoundsWhateverTheirSign) {
    // A non-negative number is stored as unsigned; the lower bound must still hold for it.
    struct Case {
        const char* text;
        std::int64_t min;
        std::int64_t max;
        bool reads;
    };
    const Case cases[] = {
        {"0", 1, 10, false},  {"1", 1, 10, true},    {"10", 1, 10, true},   {"11", 1, 10, false},
        {"0", -5, -1, false}, {"-1", -5, -1, true},  {"-6", -5, -1, false}, {"5", 5, 5, true},
    };
    for (const auto& c : cases) {
        const auto value = nlohmann::json::parse(c.text);
        if (c.reads) {
            EXPECT_EQ(jsondetail::signedFromJSON(value, c.min, c.max), value.get<std::int64_t>()) << c.text;
        } else {
            EXPECT_THROW(jsondetail::signedFromJSON(value, c.min, c.max), JSONDecodingError) << c.text;
        }
    }
}

TEST(JSONCodingOutput, IsCompactSortedWithSlashesAndUtf8AsIs) {
    nlohmann::json value;
    value["b"] = 1;
    value["a"] = {{"d", "x/y"}, {"c", "中文 é"}};
    value["e"] = nlohmann::json::array({1.5, nullptr, "line\nbreak \"q\" \\"});
    EXPECT_EQ(JSONCoding::encodeValue(value),
              R"({"a":{"c":"中文 é","d":"x/y"},"b":1,"e":[1.5,null,"line\nbreak \"q\" \\"]})");
}

TEST(JSONCodingOutput, InvalidUtf8IsReplacedNotFatal) {
    const std::string broken = std::string("ok") + '\xff' + "\xe4\xb8";  // a stray byte and a cut-off character
    std::string body;
    ASSERT_NO_THROW(body = JSONCoding::encode(std::map<std::string, std::string>{{"text", broken}}, true));
    EXPECT_EQ(body.find('\xff'), std::string::npos);
    EXPECT_NE(body.find("ok\xEF\xBF\xBD"), std::string::npos);  // U+FFFD
    EXPECT_NO_THROW(JSONCoding::parse(body));
}

TEST(JSONCodingOutput, NonFiniteNumbersFailWithTheirPath) {
    try {
        JSONCoding::encode(std::map<std::string, std::vector<double>>{{"scores", {1.0, NAN}}}, true);
        ADD_FAILURE() << "NaN encoded";
    } catch (const JSONEncodingError& error) {
        EXPECT_EQ(error.path(), "scores[1]");
    }
    EXPECT_THROW(JSONCoding::encodeValue(nlohmann::json{{"x", INFINITY}}), JSONEncodingError);
    EXPECT_EQ(JSONCoding::encodeValue(nlohmann::json{{"x", 2.5}}), R"({"x":2.5})");
}

TEST(JSONCodingParse, RefusesDeepNestingAndNeverQuotesThePayload) {
    EXPECT_NO_THROW(JSONCoding::parse(std::string(500, '[') + std::string(500, ']')));
    EXPECT_THROW(JSONCoding::parse(std::string(600, '[') + std::string(600, ']')), JSONDecodingError);
    EXPECT_THROW(JSONCoding::parse(std::string(100'000, '{')), JSONDecodingError);
    // Brackets inside strings, escaped quotes included, are text.
    EXPECT_NO_THROW(JSONCoding::parse("\"\\\"" + std::string(600, '[') + "\""));

    try {
        JSONCoding::parse(R"({"refresh_token": secret-token-value})");
        ADD_FAILURE() << "parsed malformed JSON";
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.kind(), Kind::dataCorrupted);
        EXPECT_EQ(std::string(error.what()).find("secret-token-value"), std::string::npos) << error.what();
    }
}

TEST(JSONCodingReader, LenientHooksNeverFailTheRead) {
    const auto json = JSONCoding::parse(
        R"({"good":{"title":"t","at":"2024-01-01T00:00:00Z"},"bad":{"title":"t","at":"soon"},"nothing":null,"word":"x"})");
    const JSONObjectReader r(json, false);
    EXPECT_TRUE(r.lenient<ItemDTO>("good").has_value());
    EXPECT_FALSE(r.lenient<ItemDTO>("bad").has_value());
    EXPECT_FALSE(r.lenient<ItemDTO>("word").has_value());
    EXPECT_FALSE(r.lenient<ItemDTO>("nothing").has_value());
    EXPECT_FALSE(r.lenient<ItemDTO>("missing").has_value());
    EXPECT_THROW((void)r.optional<ItemDTO>("bad"), JSONDecodingError);

    EXPECT_TRUE(r.has("good"));
    EXPECT_FALSE(r.has("nothing"));
    EXPECT_FALSE(r.has("missing"));
    ASSERT_NE(r.raw("nothing"), nullptr);
    EXPECT_TRUE(r.raw("nothing")->is_null());
    EXPECT_EQ(r.raw("missing"), nullptr);
    EXPECT_EQ(*r.raw("word"), "x");
}

TEST(JSONCodingValues, TypesThatCodeThemselves) {
    for (const char* any : {"{}", "[1,2]", R"("s")", "3", "null"}) {
        EXPECT_NO_THROW(JSONCoding::decode<AnyValue>(any, true)) << any;
    }
    EXPECT_EQ(JSONCoding::encode(AnyValue{}, true), "{}");

    const std::map<std::string, Scalar> props{{"i", {std::int64_t{3}}}, {"d", {3.5}}, {"b", {true}}, {"s", {"x/y"}}};
    const std::string body = JSONCoding::encode(props, true);
    EXPECT_EQ(body, R"({"b":true,"d":3.5,"i":3,"s":"x/y"})");
    EXPECT_EQ((JSONCoding::decode<std::map<std::string, Scalar>>(body, true)), props);

    const auto error = decodeError<std::vector<Scalar>>(R"([1,{}])", true);
    EXPECT_EQ(error.kind(), Kind::dataCorrupted);
    EXPECT_EQ(error.path(), "[1]");
    EXPECT_EQ(error.description(), "无法识别的标量");
}

TEST(JSONCodingValues, EnumsThroughATrait) {
    struct NodeDTO {
        Level level;
        std::optional<Level> previous;
        void encode(JSONObjectWriter& w) const { w.field("level", level).field("previous", previous); }
        static NodeDTO decode(const JSONObjectReader& r) {
            return {r.required<Level>("level"), r.optional<Level>("previous")};
        }
    };
    EXPECT_EQ(JSONCoding::encode(NodeDTO{Level::busy, std::nullopt}, true), R"({"level":"busy"})");
    const auto node = JSONCoding::decode<NodeDTO>(R"({"level":"overloaded","previous":"normal"})", true);
    EXPECT_EQ(node.level, Level::unknown);
    EXPECT_EQ(node.previous, Level::normal);
    EXPECT_EQ(decodeError<NodeDTO>(R"({"level":1})", true).path(), "level");
}

TEST(JSONCodingValues, ListsAndMapsOfRecordsAtTheTop) {
    const std::vector<ItemDTO> items{{"a", Date{}}, {"b/c", kLeapDay}};
    const std::string body = JSONCoding::encode(items, true);
    EXPECT_EQ(body,
              R"([{"at":"1970-01-01T00:00:00.000Z","title":"a"},{"at":"2024-02-29T12:34:56.789Z","title":"b/c"}])");
    EXPECT_EQ(JSONCoding::decode<std::vector<ItemDTO>>(body, true), items);

    const std::map<std::string, ItemDTO> byName{{"first_item", {"a", Date{}}}};
    EXPECT_EQ((JSONCoding::decode<std::map<std::string, ItemDTO>>(JSONCoding::encode(byName, true), true)), byName);

    const nlohmann::json raw = {{"keep_me", {{"innerKey", 1}}}};
    EXPECT_EQ(JSONCoding::encode(raw, true), R"({"keep_me":{"innerKey":1}})");
}

// A string written wrongly by a peer costs only the piece that is wrong: a
// lone surrogate escape or bytes that are not UTF-8 read as U+FFFD, the rest
// of the document as sent; sound text is read unchanged.
TEST(JSONCodingRepair, ABadStringCostsOnlyItsBadPiece) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string json;
        std::vector<std::string> texts;  // "a" of each element
    } rows[] = {
        {"a lone high surrogate", R"([{"a":"x\ud83dy"},{"a":"ok"}])", {"x" + replacement + "y", "ok"}},
        {"a lone high surrogate at the end", R"([{"a":"\ud83d"},{"a":"ok"}])", {replacement, "ok"}},
        {"a lone low surrogate", R"([{"a":"\udc00"},{"a":"ok"}])", {replacement, "ok"}},
        {"two high surrogates", R"([{"a":"\ud83d\ud83d\ude00"}])", {replacement + "\xF0\x9F\x98\x80"}},
        {"a whole pair", R"([{"a":"\ud83d\ude00"}])", {"\xF0\x9F\x98\x80"}},
        {"an escaped backslash before u", R"([{"a":"\\ud83d"}])", {"\\ud83d"}},
        {"a stray continuation byte", "[{\"a\":\"a\x80" "b\"},{\"a\":\"ok\"}]", {"a" + replacement + "b", "ok"}},
        // Each maximal subpart of bad bytes (the longest start of a sound sequence, or one byte) reads as one U+FFFD.
        {"a sequence cut by its closing quote", "[{\"a\":\"\xE6\xB1\"}]", {replacement}},
        {"a four-byte sequence cut by its closing quote", "[{\"a\":\"\xF0\x9F\x98\"},{\"a\":\"ok\"}]",
         {replacement, "ok"}},
        {"a sequence cut by a letter", "[{\"a\":\"\xE6\xB1x\xF0\x9Fy\"}]", {replacement + "x" + replacement + "y"}},
        {"a cut sequence then a sound one", "[{\"a\":\"\xE6\xB1\xE6\xB1\x89\"}]", {replacement + "\xE6\xB1\x89"}},
        {"an overlong slash", "[{\"a\":\"\xC0\xAF\"}]", {replacement + replacement}},
        {"an overlong four-byte start", "[{\"a\":\"\xF0\x80\x80\"}]", {replacement + replacement + replacement}},
        {"past U+10FFFF", "[{\"a\":\"\xF4\x90\x80\x80\"}]", {replacement + replacement + replacement + replacement}},
        {"a surrogate in UTF-8", "[{\"a\":\"\xED\xA0\x80\"}]", {replacement + replacement + replacement}},
        {"bytes never in UTF-8", "[{\"a\":\"\xFF\xFE\xF5\"}]", {replacement + replacement + replacement}},
        {"sound CJK and emoji", "[{\"a\":\"\xE6\xB1\x89\xF0\x9F\x98\x80\"}]", {"\xE6\xB1\x89\xF0\x9F\x98\x80"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        nlohmann::json value;
        ASSERT_NO_THROW(value = JSONCoding::parse(row.json));
        ASSERT_EQ(value.size(), row.texts.size());
        for (std::size_t i = 0; i < row.texts.size(); ++i) EXPECT_EQ(value[i]["a"].get<std::string>(), row.texts[i]);
    }

    // What is not JSON stays not JSON.
    EXPECT_THROW(JSONCoding::parse("[\"a\" \x80]"), JSONDecodingError);
}

}  // namespace
}  // namespace qiv
