#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"

#include "CoreKit/JSONCoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qiv {
namespace {

using Response = TunnelMessageResponse;

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(TunnelMessage, RequestsAreOneKeyObjects) {
    struct Case {
        TunnelMessage::Kind kind;
        const char* wire;
    };
    const Case cases[] = {
        {TunnelMessage::Kind::Status, R"({"status":{}})"},
        {TunnelMessage::Kind::EngineVersion, R"({"engineVersion":{}})"},
        {TunnelMessage::Kind::Probe, R"({"probe":{}})"},
        {TunnelMessage::Kind::ReloadConfiguration, R"({"reloadConfiguration":{}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(TunnelMessage{c.kind}.encoded()), c.wire);
        EXPECT_EQ(TunnelMessage::decode(c.wire), TunnelMessage{c.kind}) << c.wire;
    }
}

TEST(TunnelMessage, DecodingTable) {
    const std::string keyCount = "Invalid number of keys found, expected one.";
    struct Case {
        const char* wire;
        std::optional<TunnelMessage::Kind> kind;  // none: refused
        const char* description = nullptr;
    };
    const Case cases[] = {
        {R"({"probe":{},"extra":1})", TunnelMessage::Kind::Probe},
        {R"({"probe":{"ignored":true}})", TunnelMessage::Kind::Probe},
        {R"({"status":{},"probe":{}})", std::nullopt, keyCount.c_str()},
        {R"({})", std::nullopt, keyCount.c_str()},
        {R"({"reloaded":{}})", std::nullopt, keyCount.c_str()},
        {R"({"probe":1})", std::nullopt},
        {R"({"probe":null})", std::nullopt},
        {R"({"probe":"now"})", std::nullopt},
        {R"(["probe"])", std::nullopt},
        {R"(probe)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.kind) {
            EXPECT_EQ(TunnelMessage::decode(c.wire).kind, *c.kind) << c.wire;
            continue;
        }
        try {
            TunnelMessage::decode(c.wire);
            ADD_FAILURE() << c.wire << ": decoded";
        } catch (const JSONDecodingError& error) {
            if (c.description) EXPECT_EQ(error.description(), c.description) << c.wire;
        }
    }
    std::string large = R"({"probe":{},"pad":")" + std::string(TunnelMessage::maxEncodedBytes, 'x') + R"("})";
    EXPECT_THROW(TunnelMessage::decode(large), JSONDecodingError) << "an oversized message is not parsed";
}

TEST(TunnelMessageResponse, RepliesAreOneKeyObjects) {
    const Date started = *JSONCoding::parseDate("2024-05-01T10:00:00.250Z");
    struct Case {
        Response response;
        const char* wire;
    };
    const Case cases[] = {
        {{Response::Reloaded{}}, R"({"reloaded":{}})"},
        {Response::failure("引擎未运行"), R"({"failure":{"_0":"引擎未运行"}})"},
        {{Response::EngineVersion{"1.8.4"}}, R"({"engineVersion":{"_0":"1.8.4"}})"},
        {{Response::Status{{.engineName = "core", .engineRunning = false}}},
         R"({"status":{"_0":{"engineName":"core","engineRunning":false}}})"},
        {{Response::Status{
             {.engineName = "core", .engineRunning = true, .nodeId = "n1", .nodeName = "东京", .startedAt = started}}},
         R"({"status":{"_0":{"engineName":"core","engineRunning":true,"nodeId":"n1","nodeName":"东京",)"
         R"("startedAt":"2024-05-01T10:00:00.250Z"}}})"},
        // Whose tunnel it is and when its profile ends, for an application that did not start it.
        {{Response::Status{{.engineName = "core",
                            .engineRunning = true,
                            .nodeId = "n1",
                            .accountId = "u1",
                            .profileExpiresAt = started}}},
         R"({"status":{"_0":{"accountId":"u1","engineName":"core","engineRunning":true,"nodeId":"n1",)"
         R"("profileExpiresAt":"2024-05-01T10:00:00.250Z"}}})"},
        {{Response::Probe{TunnelProbeOutcome::passed(42, 204, "retired")}},
         R"({"probe":{"_0":{"passed":{"nodeState":"retired","rttMs":42,"statusCode":204}}}})"},
        {{Response::Probe{TunnelProbeOutcome::passed(7)}}, R"({"probe":{"_0":{"passed":{"rttMs":7}}}})"},
        {{Response::Probe{TunnelProbeOutcome::handshakeFailed()}}, R"({"probe":{"_0":{"handshakeFailed":{}}}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.response.encoded()), c.wire);
        EXPECT_EQ(Response::decode(c.wire), c.response) << c.wire;
    }
}

TEST(TunnelMessageResponse, DecodingFailures) {
    const char* refused[] = {
        R"({"status":{"_0":{"engineName":"core"}}})",  // no engineRunning
        R"({"status":{}})",                            // no "_0"
        R"({"failure":{"_0":3}})",                     // not text
        R"({"status":{"_0":{"engineName":"c","engineRunning":true,"startedAt":"later"}}})",
        R"({"probe":{"_0":{"passed":{"statusCode":204}}}})",  // no rttMs
        R"({"probe":{"_0":{"passed":{},"failed":{}}}})",
        R"({"reloaded":{},"failure":{"_0":"x"}})",
        R"({"reloadConfiguration":{}})",
    };
    for (const char* wire : refused) EXPECT_THROW(Response::decode(wire), JSONDecodingError) << wire;
    EXPECT_EQ(Response::decode(R"({"status":{"_0":{"engineName":"c","engineRunning":true,"nodeId":null}}})"),
              (Response{Response::Status{{.engineName = "c", .engineRunning = true}}}));
}

TEST(TunnelMessageResponse, EqualityFollowsCaseAndValue) {
    EXPECT_EQ(Response{Response::Reloaded{}}, Response{Response::Reloaded{}});
    EXPECT_NE(Response{Response::Reloaded{}}, Response::failure(""));
    EXPECT_NE(Response::failure("a"), Response::failure("b"));
    EXPECT_NE((Response{Response::EngineVersion{"a"}}), Response::failure("a"));
}

TEST(TunnelMessageResponse, TheTunnelAnswersEveryRequestWithoutThrowing) {
    const auto handler = [](TunnelMessage message) -> Response {
        if (message.kind == TunnelMessage::Kind::EngineVersion) throw std::runtime_error("engine gone");
        return {Response::Reloaded{}};
    };
    EXPECT_EQ(text(Response::answer(bytes(R"({"reloadConfiguration":{}})"), handler)), R"({"reloaded":{}})");
    EXPECT_EQ(Response::decode(Response::answer(bytes(R"({"engineVersion":{}})"), handler)),
              Response::failure("请求处理失败"));
    for (const char* unreadable : {"", "{", R"({"restart":{}})", R"({"probe":{},"status":{}})", "\xff\xfe"}) {
        const Response reply = Response::decode(Response::answer(bytes(unreadable), handler));
        const auto* failure = std::get_if<Response::Failure>(&reply.value);
        ASSERT_NE(failure, nullptr) << unreadable;
        EXPECT_EQ(failure->reason.rfind("无法识别的请求：", 0), 0u) << failure->reason;
    }
}

}  // namespace
}  // namespace qiv
