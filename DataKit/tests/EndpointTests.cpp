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
    for (const auto& [raw, encoded] : cases) EXPECT_EQ(EndpointSpec::encodePathSegment(raw), encoded) << raw;
    EXPECT_EQ(EndpointSpec::encodePathSegment("a\xff"), std::nullopt) << "never falls back to the raw text";
    EXPECT_EQ(EndpointSpec::encodePathSegment(".."), std::nullopt);
    EXPECT_EQ(EndpointSpec::encodePathSegment("."), std::nullopt);
    EXPECT_EQ(EndpointSpec::encodePathSegment("..."), "...");
}

TEST(Endpoint, DescriptorUsesContractWords) {
    EndpointSpec endpointSpec;
    endpointSpec.operationId = "refresh";
    endpointSpec.method = HTTPMethod::Post;
    endpointSpec.path = "/app/v1/auth/refresh";
    endpointSpec.auth = EndpointAuth::Required;
    endpointSpec.signing = EndpointSigning::WhenDeviceActive;
    EXPECT_EQ(endpointSpec.descriptor(),
              (EndpointDescriptor{"refresh", "POST", "/app/v1/auth/refresh", "required", "when_device_active", false}));
    endpointSpec.signing = EndpointSigning::Always;
    endpointSpec.idempotencyKey = "";
    EXPECT_EQ(endpointSpec.descriptor().signed_, "true");
    EXPECT_TRUE(endpointSpec.descriptor().idempotent) << "an empty key still marks the endpoint idempotent";
    EXPECT_EQ(contractValue(EndpointSigning::None), "false");
    EXPECT_EQ(contractValue(EndpointSigning::WhenAuthenticated), "when_authenticated");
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
