#include "DataKit/API/ResponseEnvelope.h"

#include "DomainKit/DomainError.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace qiv {

// Readable failure messages (found by argument-dependent lookup).
void PrintTo(const APIEnvelopeHeader& header, std::ostream* os) {
    *os << "{code " << header.code << ", msg \"" << header.msg << "\", request_id "
        << header.requestId.value_or("<none>") << ", reason " << header.detailsReason.value_or("<none>") << "}";
}

namespace {

struct NodeRecord {
    std::string nodeId;
    std::int64_t loadPct = 0;
    bool operator==(const NodeRecord&) const = default;
    static NodeRecord decode(const JSONObjectReader& r) {
        return {r.required<std::string>("nodeId"), r.required<std::int64_t>("loadPct")};
    }
};

template <class T>
Endpoint<T> endpoint(bool preservesResponseKeys = false) {
    EndpointDescription d = EndpointDescription::standard("getNode", HTTPMethod::Get, "/app/v1/nodes/1");
    d.preservesResponseKeys = preservesResponseKeys;
    return Endpoint<T>(d, {});
}

DomainError::Kind failureKind(const std::function<void()>& read) {
    try {
        read();
    } catch (const DomainError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "expected a DomainError";
    return DomainError::Kind::Unknown;
}

TEST(ResponseEnvelope, HeaderReading) {
    using H = APIEnvelopeHeader;
    const std::pair<std::string, std::optional<H>> cases[] = {
        {R"({"code":0,"msg":"ok","request_id":"r-1","data":{"x":1}})", H{0, "ok", "r-1", std::nullopt}},
        {R"({"code":3001,"msg":null})", H{3001, "", std::nullopt, std::nullopt}},
        {R"({"code":3001})", H{3001, "", std::nullopt, std::nullopt}},
        {R"({"code":-7,"request_id":null})", H{-7, "", std::nullopt, std::nullopt}},
        // The reason, read tolerantly.
        {R"({"code":2011,"msg":"慢点","data":{"details":{"reason":"too_fast"}}})",
         H{2011, "慢点", std::nullopt, "too_fast"}},
        {R"({"code":1000,"data":{"details":"too_fast"}})", H{1000, "", std::nullopt, std::nullopt}},
        {R"({"code":1000,"data":"details"})", H{1000, "", std::nullopt, std::nullopt}},
        {R"({"code":1000,"data":[{"details":{"reason":"x"}}]})", H{1000, "", std::nullopt, std::nullopt}},
        {R"({"code":1000,"data":{"details":null}})", H{1000, "", std::nullopt, std::nullopt}},
        {R"({"code":1000,"data":{"details":{"reason":7}}})", H{1000, "", std::nullopt, std::nullopt}},
        {R"({"code":1000,"data":{"details":{"reason":null}}})", H{1000, "", std::nullopt, std::nullopt}},
        {R"({"code":1000,"data":{"reason":"top"}})", H{1000, "", std::nullopt, std::nullopt}},
        // Keys as written: the camel-case spelling is not the request id.
        {R"({"code":0,"requestId":"r-2"})", H{0, "", std::nullopt, std::nullopt}},
        // Not envelopes.
        {R"({"code":"3001","msg":"x"})", std::nullopt},
        {R"({"msg":"no code"})", std::nullopt},
        {R"({"code":null})", std::nullopt},
        {R"({"code":1.5})", std::nullopt},
        {R"({"code":0.0,"data":{}})", std::nullopt},  // whole, but no integer: never a success
        {R"({"code":2e3})", std::nullopt},
        {R"({"code":true})", std::nullopt},
        {R"({"code":0,"msg":5})", std::nullopt},
        {R"({"code":0,"request_id":12})", std::nullopt},
        {R"([{"code":0}])", std::nullopt},
        {R"("code")", std::nullopt},
        {"", std::nullopt},
        {"<html><body>502 Bad Gateway</body></html>", std::nullopt},
        {R"({"code":0,"msg":"ok")", std::nullopt},  // truncated
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(ResponseEnvelope::readHeader(body), expected) << body;
}

TEST(ResponseEnvelope, SuccessYieldsTheRecordWithSnakeCaseKeysConverted) {
    const std::string body =
        R"({"code":0,"msg":"ok","request_id":"r-1","data":{"node_id":"n-1","load_pct":40,"extra":true}})";
    EXPECT_EQ(ResponseEnvelope::decode(body, endpoint<NodeRecord>()), (NodeRecord{"n-1", 40}));
}

TEST(ResponseEnvelope, PreservedKeysAreMatchedOnlyAsTheRecordSpellsThem) {
    const std::string camel = R"({"code":0,"data":{"nodeId":"n-1","loadPct":40}})";
    const std::string snake = R"({"code":0,"data":{"node_id":"n-1","load_pct":40}})";
    EXPECT_EQ(ResponseEnvelope::decode(camel, endpoint<NodeRecord>(/*preservesResponseKeys=*/true)),
              (NodeRecord{"n-1", 40}));
    EXPECT_EQ(failureKind([&] { ResponseEnvelope::decode(snake, endpoint<NodeRecord>(true)); }),
              DomainError::Kind::Decoding);
}

TEST(ResponseEnvelope, MissingDataIsEmptyDataOrADecodingError) {
    const char* bodies[] = {R"({"code":0,"msg":"ok"})", R"({"code":0,"data":null})"};
    for (const char* body : bodies) {
        test::LogCapture logs;
        EXPECT_EQ(ResponseEnvelope::decode(body, endpoint<EmptyData>()), EmptyData{}) << body;
        EXPECT_EQ(failureKind([&] { ResponseEnvelope::decode(body, endpoint<NodeRecord>()); }),
                  DomainError::Kind::Decoding)
            << body;
        EXPECT_TRUE(logs.lines().empty()) << "a missing payload is not logged";
    }
}

TEST(ResponseEnvelope, EmptyDataAcceptsAnyPayload) {
    const char* bodies[] = {
        R"({"code":0,"data":{"a":1}})", R"({"code":0,"data":[1,2]})", R"({"code":0,"data":"text"})",
        R"({"code":0,"data":7})",       R"({"code":0,"data":false})",
    };
    for (const char* body : bodies) EXPECT_EQ(ResponseEnvelope::decode(body, endpoint<EmptyData>()), EmptyData{});
    EXPECT_EQ(JSONCoding::encode(EmptyData{}, true), "{}");
}

TEST(ResponseEnvelope, UnreadablePayloadIsLoggedWithoutItsContentAndBecomesDecoding) {
    const char* bodies[] = {
        R"({"code":0,"data":{"node_id":"secret-node-7"}})",  // a required field missing
        R"({"code":0,"data":{"node_id":"secret-node-7","load_pct":"forty"}})",
        R"({"code":0,"data":["secret-node-7"]})",
        R"({"code":0,"msg":42,"data":{"node_id":"secret-node-7","load_pct":1}})",
        R"({"code":"0","data":{"node_id":"secret-node-7","load_pct":1}})",
        "secret-node-7",
    };
    for (const char* body : bodies) {
        test::LogCapture logs;
        EXPECT_EQ(failureKind([&] { ResponseEnvelope::decode(body, endpoint<NodeRecord>()); }),
                  DomainError::Kind::Decoding)
            << body;
        const auto lines = logs.lines();
        ASSERT_EQ(lines.size(), 1u) << body;
        EXPECT_EQ(lines[0].category, QStringLiteral("com.veltrasso.client.network"));
        EXPECT_EQ(lines[0].level, QtCriticalMsg);
        EXPECT_EQ(lines[0].text, QStringLiteral("getNode 解码失败：<private>"));
        EXPECT_FALSE(logs.joined().contains(QStringLiteral("secret"))) << body;
    }
}

}  // namespace
}  // namespace qiv
