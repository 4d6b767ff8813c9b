#include "DataKit/Records/AreaRecords.h"

#include "DataKit/tests/VPNRecordFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using test::decodeData;
using test::decodingError;
using test::kNodeAreasJSON;
using test::patched;
using Kind = JSONDecodingError::Kind;

NodeAreasDTO decodeAreas(std::string_view text) {
    return decodeData<NodeAreasDTO>(text);
}

TEST(AreaRecords, AreasDecodeInTheServersOrder) {
    const NodeAreasDTO expected{
        "cn",
        3,
        5,
        {AreaSummaryDTO{"south",
                        "华南",
                        {ProvinceSummaryDTO{"GD", "广东", 2, 21, "normal"},
                         ProvinceSummaryDTO{"FJ", "福建", 1, std::nullopt, "busy"}}},
         AreaSummaryDTO{"east", "华东", {ProvinceSummaryDTO{"SH", "上海", 2, std::nullopt, "full"}}}},
        dateFromUnixMilliseconds(1'714'550'405'678)};
    EXPECT_EQ(decodeAreas(kNodeAreasJSON), expected);
}

TEST(AreaRecords, VariantsThatDecode) {
    const struct {
        const char* patch;
        std::function<void(const NodeAreasDTO&)> check;
    } cases[] = {
        {R"([{"op":"replace","path":"/areas","value":[]}])",
         [](const NodeAreasDTO& a) { EXPECT_TRUE(a.areas.empty()); }},
        {R"([{"op":"replace","path":"/areas/1/provinces","value":[]}])",
         [](const NodeAreasDTO& a) {
             ASSERT_EQ(a.areas.size(), 2U);
             EXPECT_EQ(a.areas[1], (AreaSummaryDTO{"east", "华东", {}}));
         }},
        {R"([{"op":"remove","path":"/areas/0/provinces/0/min_latency_ms"}])",
         [](const NodeAreasDTO& a) { EXPECT_EQ(a.areas[0].provinces[0].minLatencyMs, std::nullopt); }},
        {R"([{"op":"replace","path":"/areas/0/area_code","value":"far_west"},
             {"op":"replace","path":"/areas/0/provinces/1/load_level","value":"Idle"}])",
         [](const NodeAreasDTO& a) {
             EXPECT_EQ(a.areas[0].areaCode, "far_west");
             EXPECT_EQ(a.areas[0].provinces[1].loadLevel, "Idle");
         }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.patch);
        try {
            entry.check(decodeAreas(patched(kNodeAreasJSON, entry.patch)));
        } catch (const JSONDecodingError& error) {
            ADD_FAILURE() << "failed: " << error.what();
        }
    }
}

TEST(AreaRecords, AnyBadMemberFailsTheWholeReply) {
    const struct {
        const char* patch;
        Kind kind;
        const char* path;
    } cases[] = {
        {R"([{"op":"remove","path":"/areas/1/provinces/0/load_level"}])", Kind::keyNotFound,
         "areas[1].provinces[0].loadLevel"},
        {R"([{"op":"replace","path":"/areas/0/provinces/1/min_latency_ms","value":"21"}])", Kind::typeMismatch,
         "areas[0].provinces[1].minLatencyMs"},
        {R"([{"op":"replace","path":"/areas/0/provinces/0/node_count","value":null}])", Kind::valueNotFound,
         "areas[0].provinces[0].nodeCount"},
        {R"([{"op":"remove","path":"/areas/1/provinces"}])", Kind::keyNotFound, "areas[1].provinces"},
        {R"([{"op":"replace","path":"/areas/0/area_code","value":1}])", Kind::typeMismatch, "areas[0].areaCode"},
        {R"([{"op":"remove","path":"/province_count"}])", Kind::keyNotFound, "provinceCount"},
        {R"([{"op":"replace","path":"/node_count","value":5.5}])", Kind::typeMismatch, "nodeCount"},
        {R"([{"op":"replace","path":"/country_code","value":null}])", Kind::valueNotFound, "countryCode"},
        {R"([{"op":"replace","path":"/updated_at","value":"2024-05-01T08:00:05.678"}])", Kind::dataCorrupted,
         "updatedAt"},
    };
    for (const auto& entry : cases) {
        const auto error = decodingError<NodeAreasDTO>(patched(kNodeAreasJSON, entry.patch));
        ASSERT_TRUE(error.has_value()) << entry.patch << " decoded";
        EXPECT_EQ(error->kind(), entry.kind) << entry.patch << ": " << error->what();
        EXPECT_EQ(error->path(), entry.path) << entry.patch;
    }
}

TEST(AreaRecords, EqualityFollowsOrderAndAbsence) {
    const auto areas = decodeAreas(kNodeAreasJSON);
    auto reordered = areas;
    std::swap(reordered.areas[0], reordered.areas[1]);
    EXPECT_NE(reordered, areas);
    auto noLatency = areas;
    noLatency.areas[0].provinces[0].minLatencyMs.reset();
    EXPECT_NE(noLatency, areas);
}

}  // namespace
}  // namespace qiv
