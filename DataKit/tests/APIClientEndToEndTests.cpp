#include "LocalBackendHarness.h"

#include "CoreKit/Digest.h"
#include "CoreKit/HMACSigner.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using APIClientEndToEnd = test::LocalBackendTest;

using test::APIClientHarness;
using test::LocalHTTPServer;
using test::ProfileRecord;
using test::ReceivedRequest;
using test::ServerReply;

// The client over the real Qt transport against a local backend: an expired
// token is refreshed once and the request resent, every request signed.
TEST_F(APIClientEndToEnd, RefreshAndResendOverTheRealTransport) {
    const auto json = [](const nlohmann::json& body, HTTPHeaders headers = {}) {
        return ServerReply{200, std::move(headers), body.dump(), {}, {}, {}};
    };
    server.on("GET", "/app/v1/me", [&](const ReceivedRequest& request) {
        if (request.header("Authorization") == "Bearer A1") return json({{"code", 2001}, {"msg", "expired"}});
        return json({{"code", 0}, {"data", {{"uid", "u1"}}}}, {{"ETag", "\"v2\""}, {"X-Server-Time", "1704067200000"}});
    });
    server.on("POST", "/app/v1/auth/refresh", [&](const ReceivedRequest&) {
        return json({{"code", 0},
                     {"data",
                      {{"access_token", "A2"},
                       {"access_expires_at", "2099-01-01T00:00:00.000Z"},
                       {"refresh_token", "R2"},
                       {"refresh_expires_at", "2099-02-01T00:00:00.000Z"}}}});
    });

    const auto result = test::runTask(client.sendConditional(APIClientHarness::profile()));
    EXPECT_EQ(result.record().uid, "u1");
    EXPECT_EQ(result.etag(), "v2");
    EXPECT_EQ(store.current()->accessToken, "A2");
    EXPECT_TRUE(offset.hasSample());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "/app/v1/auth/refresh");
    EXPECT_EQ(requests[1].body, R"({"refresh_token":"R1"})");
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer A2");
    expectSigned(requests);
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("X-Platform"), "macos");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
}

}  // namespace
}  // namespace qiv
