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

using NodeRepositoryEndToEnd = test::LocalBackendTest;

using test::decodeData;
using test::LocalHTTPServer;
using test::ReceivedRequest;
using test::runTask;
using test::ServerReply;

ServerReply reply(std::string_view data) {
    nlohmann::json body = {{"code", 0}, {"msg", ""}};
    if (data != "null") body["data"] = JSONCoding::parse(data);
    return ServerReply{200, {{"ETag", "\"n1\""}}, body.dump(), {}, {}, {}};
}

// The node repository over the real Qt transport against a local backend: the
// catalogue, a pin, the areas, the exit IP, the probe targets and the unpin,
// each one signed request, the pin following on the stored session.
TEST_F(NodeRepositoryEndToEnd, NodeAndPinOperationsOverTheRealTransport) {
    NodeRepositoryImpl repository{client, store};
    server.on("GET", "/app/v1/nodes", [](const ReceivedRequest&) { return reply(test::kNodeCatalogJSON); });
    server.on("PUT", "/app/v1/me/pinned-node", [](const ReceivedRequest&) { return reply(test::kPinResultJSON); });
    server.on("DELETE", "/app/v1/me/pinned-node", [](const ReceivedRequest&) { return reply("null"); });
    server.on("GET", "/app/v1/nodes/areas", [](const ReceivedRequest&) { return reply(test::kNodeAreasJSON); });
    server.on("GET", "/app/v1/tunnel/exit-ip", [](const ReceivedRequest&) { return reply(test::kExitIPJSON); });
    server.on("GET", "/app/v1/tunnel/probe-targets",
              [](const ReceivedRequest&) { return reply(test::kProbeTargetsJSON); });

    EXPECT_EQ(runTask(repository.fetchCatalog()), toDomain(decodeData<NodeCatalogDTO>(test::kNodeCatalogJSON)));
    EXPECT_EQ(store.cachedPinnedScope("u1"),
              CachedPinnedScopeRecord(PinnedScopeDTO{"node", "jp-tyo-01", std::nullopt, std::nullopt}));

    EXPECT_EQ(runTask(repository.pin({PinScope::Country, "jp"})),
              toDomain(decodeData<PinNodeResultDTO>(test::kPinResultJSON)));
    EXPECT_EQ(store.cachedPinnedScope("u1"),
              CachedPinnedScopeRecord(PinnedScopeDTO{"country", std::nullopt, "jp", std::nullopt}));

    EXPECT_EQ(runTask(repository.fetchAreas("cn")), toDomain(decodeData<NodeAreasDTO>(test::kNodeAreasJSON)));
    EXPECT_EQ(runTask(repository.fetchExitIP(ExitIPTarget::apiHost())),
              toDomain(decodeData<ExitIPDTO>(test::kExitIPJSON)));
    EXPECT_EQ(runTask(repository.fetchProbeTargets()), toDomain(decodeData<ProbeTargetsDTO>(test::kProbeTargetsJSON)));

    runTask(repository.unpin());
    EXPECT_EQ(store.cachedPinnedScope("u1"), CachedPinnedScopeRecord(std::nullopt));

    const auto requests = server.requests();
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
        EXPECT_EQ(request.header("Authorization"), "Bearer A1");
        EXPECT_FALSE(request.header("If-None-Match"));
    }
    expectSigned(requests);
}

}  // namespace
}  // namespace qiv
