#include "DataKit/Records/NodeRecords.h"

#include "DataKit/tests/VPNRecordFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using test::decodeData;
using test::decodingError;
using test::kNodeCatalogJSON;
using test::kNodeJSON;
using test::patched;
using Kind = JSONDecodingError::Kind;

NodeCatalogDTO decodeCatalog(std::string_view text) {
    return decodeData<NodeCatalogDTO>(text);
}

TEST(NodeRecords, NodeDecodesEveryMember) {
    const NodeDTO expected{"jp-tyo-01",           "东京 01", "jp",     "tokyo", "东京", "apac", "outbound",
                           std::nullopt,          "13",      "东京都", true,    37,     48,     "normal",
                           {"streaming", "ipv6"}, 10};
    EXPECT_EQ(decodeData<NodeDTO>(kNodeJSON), expected);
}

TEST(NodeRecords, CatalogueDecodesCountriesNodesStatsAndPin) {
    const auto catalogue = decodeCatalog(kNodeCatalogJSON);

    EXPECT_EQ(catalogue.pinnedNodeId, "jp-tyo-01");
    ASSERT_EQ(catalogue.countries.size(), 2U);
    EXPECT_EQ(catalogue.countries[0],
              (CountrySummaryDTO{"jp", "apac", 2, "日本", 1, "outbound", false, std::nullopt, 48, "normal"}));
    EXPECT_EQ(catalogue.countries[1], (CountrySummaryDTO{"CN", "apac", 1, std::nullopt, std::nullopt, "inbound_cn",
                                                         true, 1, std::nullopt, std::nullopt}));
    ASSERT_EQ(catalogue.nodes.size(), 3U);
    EXPECT_EQ(catalogue.nodes[1], (NodeDTO{"jp-osa-02",
                                           "大阪 02",
                                           "jp",
                                           "osaka",
                                           "大阪",
                                           "apac",
                                           "outbound",
                                           std::nullopt,
                                           std::nullopt,
                                           std::nullopt,
                                           false,
                                           std::nullopt,
                                           std::nullopt,
                                           "maintenance",
                                           {},
                                           20}));
    EXPECT_EQ(catalogue.nodes[2].areaCode, "south");
    EXPECT_EQ(catalogue.nodes[2].routeType, "inbound_cn");
    EXPECT_EQ(catalogue.nodes[0].routeType, std::nullopt);
    EXPECT_EQ(catalogue.stats, (CatalogStatsDTO{2, 3}));
    EXPECT_EQ(catalogue.pinned, (PinnedScopeDTO{"node", "jp-tyo-01", std::nullopt, std::nullopt}));
    EXPECT_EQ(catalogue.updatedAt, dateFromUnixMilliseconds(1'714'550'370'125));
}

struct Accepted {
    const char* name;
    const char* patch;
    std::function<void(const NodeCatalogDTO&)> check;
};

TEST(NodeRecords, CatalogueVariantsThatDecode) {
    const Accepted cases[] = {
        {"no stats, no pin, pinned_node_id null",
         R"([{"op":"remove","path":"/stats"},{"op":"remove","path":"/pinned"},
             {"op":"replace","path":"/pinned_node_id","value":null}])",
         [](const NodeCatalogDTO& c) {
             EXPECT_EQ(c.stats, std::nullopt);
             EXPECT_EQ(c.pinned, std::nullopt);
             EXPECT_EQ(c.pinnedNodeId, std::nullopt);
         }},
        {"empty countries and nodes",
         R"([{"op":"replace","path":"/countries","value":[]},{"op":"replace","path":"/nodes","value":[]}])",
         [](const NodeCatalogDTO& c) {
             EXPECT_TRUE(c.countries.empty());
             EXPECT_TRUE(c.nodes.empty());
         }},
        {"latency null", R"([{"op":"replace","path":"/nodes/0/latency_ms","value":null}])",
         [](const NodeCatalogDTO& c) { EXPECT_EQ(c.nodes[0].latencyMs, std::nullopt); }},
        {"tags empty", R"([{"op":"replace","path":"/nodes/0/tags","value":[]}])",
         [](const NodeCatalogDTO& c) { EXPECT_TRUE(c.nodes[0].tags.empty()); }},
        {"country without has_areas", R"([{"op":"remove","path":"/countries/0/has_areas"}])",
         [](const NodeCatalogDTO& c) { EXPECT_EQ(c.countries[0].hasAreas, std::nullopt); }},
        {"words in other letter case or outside the lists are kept as sent",
         R"([{"op":"replace","path":"/nodes/0/region","value":"APAC"},
             {"op":"add","path":"/nodes/0/route_type","value":"INBOUND_CN"},
             {"op":"replace","path":"/nodes/2/area_code","value":"unknown"},
             {"op":"add","path":"/countries/1/load_level","value":"Busy"},
             {"op":"replace","path":"/countries/1/region","value":"antarctica"}])",
         [](const NodeCatalogDTO& c) {
             EXPECT_EQ(c.nodes[0].region, "APAC");
             EXPECT_EQ(c.nodes[0].routeType, "INBOUND_CN");
             EXPECT_EQ(c.nodes[2].areaCode, "unknown");
             EXPECT_EQ(c.countries[1].loadLevel, "Busy");
             EXPECT_EQ(c.countries[1].region, "antarctica");
         }},
        {"a province pin with only a country code",
         R"([{"op":"replace","path":"/pinned","value":{"scope":"province","country_code":"cn"}}])",
         [](const NodeCatalogDTO& c) {
             EXPECT_EQ(c.pinned, (PinnedScopeDTO{"province", std::nullopt, "cn", std::nullopt}));
         }},
        {"unknown members, selection mode among them, are ignored",
         R"([{"op":"add","path":"/nodes/0/ports","value":[443]},{"op":"add","path":"/stats/online","value":1},
             {"op":"add","path":"/countries/0/flag","value":"jp.png"}])",
         [](const NodeCatalogDTO& c) { EXPECT_EQ(c, decodeCatalog(kNodeCatalogJSON)); }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        try {
            entry.check(decodeCatalog(patched(kNodeCatalogJSON, entry.patch)));
        } catch (const JSONDecodingError& error) {
            ADD_FAILURE() << "failed: " << error.what();
        }
    }
}

TEST(NodeRecords, AnyBadMemberFailsTheWholeCatalogue) {
    const struct {
        const char* patch;
        Kind kind;
        const char* path;
    } cases[] = {
        {R"([{"op":"replace","path":"/nodes/0/latency_ms","value":"12"}])", Kind::typeMismatch, "nodes[0].latencyMs"},
        {R"([{"op":"replace","path":"/nodes/1/load_pct","value":37.5}])", Kind::typeMismatch, "nodes[1].loadPct"},
        {R"([{"op":"remove","path":"/nodes/2/tags"}])", Kind::keyNotFound, "nodes[2].tags"},
        {R"([{"op":"replace","path":"/nodes/0/tags","value":["a",null]}])", Kind::valueNotFound, "nodes[0].tags[1]"},
        {R"([{"op":"replace","path":"/nodes/0/available","value":1}])", Kind::typeMismatch, "nodes[0].available"},
        {R"([{"op":"replace","path":"/nodes/0/region","value":null}])", Kind::valueNotFound, "nodes[0].region"},
        {R"([{"op":"add","path":"/nodes/0/area_code","value":7}])", Kind::typeMismatch, "nodes[0].areaCode"},
        {R"([{"op":"remove","path":"/nodes/0/sort"}])", Kind::keyNotFound, "nodes[0].sort"},
        {R"([{"op":"replace","path":"/countries/1/has_areas","value":"yes"}])", Kind::typeMismatch,
         "countries[1].hasAreas"},
        {R"([{"op":"remove","path":"/countries/0/node_count"}])", Kind::keyNotFound, "countries[0].nodeCount"},
        {R"([{"op":"replace","path":"/stats","value":{"country_count":2}}])", Kind::keyNotFound, "stats.nodeCount"},
        {R"([{"op":"replace","path":"/pinned","value":{"node_id":"n"}}])", Kind::keyNotFound, "pinned.scope"},
        {R"([{"op":"replace","path":"/pinned","value":"node"}])", Kind::typeMismatch, "pinned"},
        {R"([{"op":"replace","path":"/pinned_node_id","value":5}])", Kind::typeMismatch, "pinnedNodeId"},
        {R"([{"op":"replace","path":"/updated_at","value":"2024-05-01"}])", Kind::dataCorrupted, "updatedAt"},
        {R"([{"op":"remove","path":"/updated_at"}])", Kind::keyNotFound, "updatedAt"},
        {R"([{"op":"replace","path":"/nodes","value":null}])", Kind::valueNotFound, "nodes"},
        {R"([{"op":"add","path":"/nodes/-","value":"jp-3"}])", Kind::typeMismatch, "nodes[3]"},
    };
    for (const auto& entry : cases) {
        const auto error = decodingError<NodeCatalogDTO>(patched(kNodeCatalogJSON, entry.patch));
        ASSERT_TRUE(error.has_value()) << entry.patch << " decoded";
        EXPECT_EQ(error->kind(), entry.kind) << entry.patch << ": " << error->what();
        EXPECT_EQ(error->path(), entry.path) << entry.patch;
    }
}

TEST(NodeRecords, EqualityIncludesStatsAndPin) {
    const auto catalogue = decodeCatalog(kNodeCatalogJSON);
    const std::function<void(NodeCatalogDTO&)> changes[] = {
        [](NodeCatalogDTO& c) { c.stats->nodeCount = 4; },
        [](NodeCatalogDTO& c) { c.pinned.reset(); },
        [](NodeCatalogDTO& c) { std::swap(c.nodes[0], c.nodes[1]); },
        [](NodeCatalogDTO& c) { c.countries[0].sort.reset(); },
        [](NodeCatalogDTO& c) { c.nodes[0].tags.push_back("new"); },
    };
    for (const auto& change : changes) {
        NodeCatalogDTO other = catalogue;
        change(other);
        EXPECT_NE(other, catalogue);
    }
}

}  // namespace
}  // namespace qiv
