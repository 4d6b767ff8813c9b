#include "LocalBackendHarness.h"

#include "DataKit/Repositories/NodeRepositoryImpl.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using TunnelProfileEndToEnd = test::DevBackendTest;

using test::ReceivedRequest;
using test::runTask;

// A tunnel profile over the real Qt transport against the development
// backend: one signed POST with the request's body, the reply mapped with the
// requested mode; a fetch for another account than the stored session's
// sends nothing.
TEST_F(TunnelProfileEndToEnd, FetchForTheSignedInAccountOverTheRealTransport) {
    NodeRepositoryImpl repository{client, store};
    runTask(repository.pin({PinScope::Node, "hk-hkg-01"}));

    const TunnelRequest request{TunnelMode::Pinned, {"jp-tyo-01"}, {{"jp-tyo-01", 48}}};
    const TunnelProfile profile = runTask(repository.fetchTunnelProfile(request, uid));
    EXPECT_EQ(profile.match.mode, TunnelMode::Pinned);
    EXPECT_EQ(profile.node.nodeId, "hk-hkg-01");
    EXPECT_EQ(profile.outbound.address, "203.0.113.10");
    EXPECT_EQ(profile.exitIPHost, "ip.qiv.example");

    try {
        runTask(repository.fetchTunnelProfile(TunnelRequest::automatic(), "u2"));
        ADD_FAILURE() << "a profile for another account was fetched";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::SessionChanged);
    }

    const auto requests = backend->requests();
    ASSERT_EQ(requests.size(), 2u);
    const ReceivedRequest& sent = requests.back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/app/v1/tunnel/profile");
    EXPECT_EQ(sent.query, "");
    EXPECT_EQ(nlohmann::json::parse(sent.body)["mode"], "pinned");
    EXPECT_EQ(backend.joinedLog(), "") << "the backend accepted the signature";
}

// The server address switch points every profile at a local endpoint.
TEST(TunnelProfileDevBackend, ServerAddressSwitchReachesTheProfile) {
    devbackend::BackendOptions options;
    options.tunnelServerAddress = "127.0.0.1";
    options.tunnelServerPort = 24430;
    struct Stack : test::DevBackendClient {
        explicit Stack(devbackend::BackendOptions o) : DevBackendClient(std::move(o)) {}
    };
    Stack stack(options);
    NodeRepositoryImpl repository{stack.client, stack.store};
    const TunnelProfile profile = runTask(repository.fetchTunnelProfile(TunnelRequest::automatic(), stack.uid));
    EXPECT_EQ(profile.outbound.address, "127.0.0.1");
    EXPECT_EQ(profile.outbound.port, 24430);
    EXPECT_EQ(profile.match.mode, TunnelMode::Auto);
}

}  // namespace
}  // namespace qiv
