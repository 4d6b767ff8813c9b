#include "DataKit/API/Endpoint.h"
#include "DataKit/API/HTTPTransport.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(Endpoint, PathSegmentsEncodeDelimitersAndKeepWhatAPathAllows) {
    const std::pair<std::string, std::string> cases[] = {
        {"AB/c;D", "AB%2Fc%3BD"},
        {"a?b#c d", "a%3Fb%23c%20d"},
        {"az-09._~!$&'()*+,=:@", "az-09._~!$&'()*+,=:@"},
        {"%", "%25"},
        {"中", "%E4%B8%AD"},
        {"", ""},
    };
    for (const auto& [raw, encoded] : cases) EXPECT_EQ(AnyEndpoint::encodePathSegment(raw), encoded) << raw;
    EXPECT_EQ(AnyEndpoint::encodePathSegment("a\xff"), std::nullopt) << "never falls back to the raw text";
    EXPECT_EQ(AnyEndpoint::encodePathSegment(".."), std::nullopt);
    EXPECT_EQ(AnyEndpoint::encodePathSegment("."), std::nullopt);
    EXPECT_EQ(AnyEndpoint::encodePathSegment("..."), "...");
}

EndpointDescription description(std::string_view path, EndpointSigning signing, bool idempotent) {
    EndpointDescription d = EndpointDescription::standard("refresh", HTTPMethod::Post, path);
    d.signing = signing;
    d.idempotent = idempotent;
    d.allowsTokenRefresh = false;
    return d;
}

TEST(Endpoint, DescriptorUsesContractWords) {
    const AnyEndpoint plain(description("/app/v1/auth/refresh", EndpointSigning::WhenDeviceActive, false), {});
    EXPECT_EQ(plain.descriptor(),
              (EndpointDescriptor{"refresh", "POST", "/app/v1/auth/refresh", "required", "when_device_active", false}));
    const AnyEndpoint keyed(description("/app/v1/auth/refresh", EndpointSigning::Always, true), {.idempotencyKey = ""});
    EXPECT_EQ(keyed.descriptor().signed_, "true");
    EXPECT_TRUE(keyed.descriptor().idempotent) << "an empty key still marks the endpoint idempotent";
    EXPECT_EQ(contractValue(EndpointSigning::None), "false");
    EXPECT_EQ(contractValue(EndpointSigning::WhenAuthenticated), "when_authenticated");
}

// The one path value goes where "{}" is, encoded; a value that cannot be
// encoded leaves no path, and messages show only the fixed part.
TEST(Endpoint, PathValueIsEncodedIntoItsPlaceOrRefused) {
    const auto path = [](std::optional<std::string> value) {
        return AnyEndpoint(description("/app/v1/notices/{}/read", EndpointSigning::Always, false),
                           {.pathValue = std::move(value)});
    };
    EXPECT_EQ(path("a/b").path(), "/app/v1/notices/a%2Fb/read");
    EXPECT_EQ(path("..").path(), std::nullopt);
    EXPECT_EQ(path("..").displayPath(), "/app/v1/notices/");
    EXPECT_EQ(path(std::nullopt).path(), std::nullopt) << "a path that needs a value has none without it";
    EXPECT_EQ(path("..").descriptor().path, "/app/v1/notices/");
    const AnyEndpoint fixed(description("/app/v1/me", EndpointSigning::Always, false), {});
    EXPECT_EQ(fixed.path(), "/app/v1/me");
}

TEST(Endpoint, QuietCallsOfABroadcastingOperationEmitNothing) {
    const EndpointDescription broadcasting = description("/app/v1/auth/refresh", EndpointSigning::Always, false);
    EXPECT_TRUE(AnyEndpoint(broadcasting, {}).broadcastsSessionEvents());
    EXPECT_FALSE(AnyEndpoint(broadcasting, {.quiet = true}).broadcastsSessionEvents());
    EndpointDescription silent = broadcasting;
    silent.broadcastsSessionEvents = false;
    EXPECT_FALSE(AnyEndpoint(silent, {}).broadcastsSessionEvents());
}

TEST(Endpoint, BodyEncodesWithTheRequestedKeyMode) {
    struct Body {
        std::string refreshToken;
        void encode(JSONObjectWriter& w) const { w.field("refreshToken", refreshToken); }
    };
    const EndpointBody body = EndpointBody::of(Body{"r/1"});
    EXPECT_EQ(body.encode(true), R"({"refresh_token":"r/1"})");
    EXPECT_EQ(body.encode(false), R"({"refreshToken":"r/1"})");
}

TEST(HTTPTransport, HeaderLookupIgnoresCase) {
    HTTPReply reply{200, {{"etag", "\"x\""}, {"X-Server-Time", "1"}}, ""};
    EXPECT_EQ(reply.header("ETag"), "\"x\"");
    EXPECT_EQ(reply.header("x-server-time"), "1");
    EXPECT_EQ(reply.header("Retry-After"), std::nullopt);
}

}  // namespace
}  // namespace qiv
