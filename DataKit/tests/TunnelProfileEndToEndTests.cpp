#include "LocalBackendHarness.h"
#include "VPNRecordFixtures.h"

#include "CoreKit/Digest.h"
#include "CoreKit/HMACSigner.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/Mappings/VPNMappings.h"
#include "DataKit/Repositories/NodeRepositoryImpl.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using TunnelProfileEndToEnd = test::LocalBackendTest;

using test::LocalHTTPServer;
using test::ReceivedRequest;
using test::runTask;
using test::ServerReply;

// A tunnel profile over the real Qt transport against a local backend: one
// signed POST with the request's body, the reply mapped with the requested
// mode; a fetch for another account than the stored session's sends nothing.
TEST_F(TunnelProfileEndToEnd, FetchForTheSignedInAccountOverTheRealTransport) {
    NodeRepositoryImpl repository{client, store};
    // The reply's match mode is not one of the two words: the requested mode stands.
    const std::string data =
        test::patched(test::kTunnelProfileJSON, R"([{"op":"replace","path":"/match/mode","value":"sticky"}])");
    server.on("POST", "/app/v1/tunnel/profile", [&](const ReceivedRequest&) {
        const nlohmann::json body = {{"code", 0}, {"data", JSONCoding::parse(data)}};
        return ServerReply{200, {{"ETag", "\"p1\""}}, body.dump(), {}, {}, {}};
    });

    const TunnelRequest request{TunnelMode::Pinned, {"hk-01"}, {{"jp-tyo-01", 48}}};
    const TunnelProfile profile = runTask(repository.fetchTunnelProfile(request, "u1"));
    EXPECT_EQ(profile, toDomain(test::decodeData<TunnelProfileDTO>(data), TunnelMode::Pinned));
    EXPECT_EQ(profile.match.mode, TunnelMode::Pinned);
    EXPECT_EQ(profile.outbound.address, "203.0.113.10");
    EXPECT_EQ(profile.exitIPHost, "ip.example.com");

    try {
        runTask(repository.fetchTunnelProfile(TunnelRequest::automatic(), "u2"));
        ADD_FAILURE() << "a profile for another account was fetched";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::SessionChanged);
    }

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& sent = requests.front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/app/v1/tunnel/profile");
    EXPECT_EQ(sent.query, "");
    EXPECT_EQ(sent.body, R"({"mode":"pinned"})");
    EXPECT_EQ(sent.header("Authorization"), "Bearer A1");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    const std::string text = "POST\n/app/v1/tunnel/profile\n" + sent.header("X-Timestamp").value_or("") + "\n" +
                             sent.header("X-Nonce").value_or("") + "\n" + Digest::sha256Hex(sent.body);
    EXPECT_EQ(sent.header("X-Signature"), HMACSigner(identity.credentials().deviceKey).signatureHex(text));
}

}  // namespace
}  // namespace qiv
