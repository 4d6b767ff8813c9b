#include "LocalBackendHarness.h"

#include "DataKit/Repositories/NodeRepositoryImpl.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using NodeRepositoryEndToEnd = test::DevBackendTest;

using test::ReceivedRequest;
using test::runTask;

// The node repository over the real Qt transport against the development
// backend: the catalogue, a pin, the areas, the exit IP, the probe targets and
// the unpin, each one signed request the backend accepted, the pin following
// on the stored session.
TEST_F(NodeRepositoryEndToEnd, NodeAndPinOperationsOverTheRealTransport) {
    NodeRepositoryImpl repository{client, store};

    const NodeCatalog catalogue = runTask(repository.fetchCatalog());
    EXPECT_EQ(catalogue.countries.size(), 6u);
    ASSERT_TRUE(catalogue.node(std::string("cn-gd-01")));
    EXPECT_EQ(catalogue.node(std::string("cn-gd-01"))->countryCode, "CN");
    EXPECT_EQ(catalogue.node(std::string("cn-gd-01"))->routeType, RouteType::InboundCN);
    EXPECT_EQ(catalogue.pinned, std::nullopt);
    EXPECT_EQ(store.cachedPinnedScope(uid), CachedPinnedScopeRecord(std::nullopt));

    const PinNodeResult pinned = runTask(repository.pin({PinScope::Country, "jp"}));
    EXPECT_EQ(pinned.node.nodeId, "jp-tyo-01") << "the first available node of the country";
    EXPECT_EQ(store.cachedPinnedScope(uid),
              CachedPinnedScopeRecord(PinnedScopeDTO{"country", std::nullopt, "JP", std::nullopt}));

    const NodeAreas areas = runTask(repository.fetchAreas("cn"));
    EXPECT_EQ(areas.countryCode, "CN");
    ASSERT_EQ(areas.areas.size(), 4u);
    EXPECT_EQ(areas.areas[0].name, "华南");
    EXPECT_EQ(runTask(repository.fetchExitIP(ExitIPTarget::apiHost())).family, ExitIPFamily::IPv4);
    const ProbeTargets targets = runTask(repository.fetchProbeTargets());
    EXPECT_EQ(targets.targets.size(), 5u);
    EXPECT_FALSE(targets.isExpired(clock.now()));

    runTask(repository.unpin());
    EXPECT_EQ(store.cachedPinnedScope(uid), CachedPinnedScopeRecord(std::nullopt));

    const auto requests = backend->requests();
    const struct {
        const char* method;
        const char* path;
        const char* query;
        const char* body;
    } expected[] = {
        {"GET", "/app/v1/nodes", "", ""},
        {"PUT", "/app/v1/me/pinned-node", "", R"({"country_code":"jp","scope":"country"})"},
        {"GET", "/app/v1/nodes/areas", "country=CN", ""},
        {"GET", "/app/v1/tunnel/exit-ip", "", ""},
        {"GET", "/app/v1/tunnel/probe-targets", "", ""},
        {"DELETE", "/app/v1/me/pinned-node", "", ""},
    };
    ASSERT_EQ(requests.size(), std::size(expected));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const ReceivedRequest& request = requests[i];
        SCOPED_TRACE(request.method + " " + request.path);
        EXPECT_EQ(request.method, expected[i].method);
        EXPECT_EQ(request.path, expected[i].path);
        EXPECT_EQ(request.query, expected[i].query);
        EXPECT_EQ(request.body, expected[i].body);
        EXPECT_FALSE(request.header("If-None-Match"));
    }
    EXPECT_EQ(backend.joinedLog(), "") << "the backend refused nothing";
}

// The service's refusals reach the caller as the domain's errors.
TEST_F(NodeRepositoryEndToEnd, RefusalsOfTheServiceBecomeDomainErrors) {
    NodeRepositoryImpl repository{client, store};
    const auto kindOf = [](auto task) {
        try {
            runTask(std::move(task));
        } catch (const DomainError& error) {
            return error.kind();
        }
        return DomainError::Kind::Unknown;
    };
    EXPECT_EQ(kindOf(repository.unpin()), DomainError::Kind::NoPinnedNode);
    EXPECT_EQ(kindOf(repository.fetchTunnelProfile(TunnelRequest{TunnelMode::Pinned, {}, {}}, uid)),
              DomainError::Kind::NoPinnedNode);
}

}  // namespace
}  // namespace qiv
