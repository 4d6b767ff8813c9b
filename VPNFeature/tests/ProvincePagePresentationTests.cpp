#include "VPNFeature/Presentation/ProvincePagePresentation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using PPP = ProvincePagePresentation;

QString pppTestText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

ProvinceSummary pppTestProvince(std::string code, std::string name, std::int64_t nodes, std::optional<std::int64_t> ms,
                                LoadLevel level = LoadLevel::Normal) {
    return ProvinceSummary{std::move(code), std::move(name), nodes, ms, level};
}

// East: Shanghai (60 ms), Zhejiang (no latency); south: Guangdong (40 ms, in
// maintenance), Guangxi (0 nodes, 10 ms), Fujian (55 ms). The counts are the
// server's, not those of the lists.
NodeAreas pppTestAreas() {
    NodeAreas areas;
    areas.countryCode = "CN";
    areas.provinceCount = 31;
    areas.nodeCount = 120;
    areas.areas = {
        AreaSummary{AreaCode::East, "华东",
                    {pppTestProvince("SH", "上海", 4, 60), pppTestProvince("ZJ", "浙江", 3, std::nullopt)}},
        AreaSummary{AreaCode::South, "",
                    {pppTestProvince("GD", "广东", 8, 40, LoadLevel::Maintenance),
                     pppTestProvince("GX", "广西", 0, 10), pppTestProvince("FJ", "福建", 2, 55, LoadLevel::Busy)}},
    };
    return areas;
}

Node pppTestNode(std::string id, std::string country, std::optional<std::string> province, std::string city,
                 std::optional<std::string> cityName = std::nullopt) {
    Node node;
    node.nodeId = std::move(id);
    node.name = node.nodeId;
    node.countryCode = std::move(country);
    node.provinceCode = std::move(province);
    node.city = std::move(city);
    node.cityName = std::move(cityName);
    node.routeType = RouteType::InboundCN;
    node.available = true;
    return node;
}

VPNNodeChoiceState pppTestPlaces(std::optional<NodeAreas> areas, std::optional<PinnedScope> pinned,
                                 std::vector<Node> nodes = {}) {
    VPNNodeChoiceState places;
    places.areas = std::move(areas);
    NodeCatalog catalog;
    catalog.nodes = std::move(nodes);
    catalog.pinned = std::move(pinned);
    places.catalog = std::move(catalog);
    return places;
}

PinnedScope pppTestProvincePin(std::string code) {
    return PinnedScope{PinScope::Province, {}, {}, std::move(code)};
}

PinnedScope pppTestCountryPin(std::string code) {
    return PinnedScope{PinScope::Country, {}, std::move(code), {}};
}

TEST(ProvincePagePresentationTest, TheContentFollowsTheAreasLoad) {
    EXPECT_EQ(PPP::content(LoadState::idle()), PPP::Content::Placeholder);
    EXPECT_EQ(PPP::content(LoadState::loading()), PPP::Content::Placeholder);
    EXPECT_EQ(PPP::content(LoadState::loaded()), PPP::Content::Provinces);
    EXPECT_EQ(PPP::content(LoadState::failed(pppTestText("省份加载失败"))), PPP::Content::Failed);
}

TEST(ProvincePagePresentationTest, WhatThePinSaysAboutTheProvinces) {
    struct Case {
        const char* name;
        std::optional<PinnedScope> pinned;
        std::optional<std::string> province;
        bool mainland;
    } cases[] = {
        {"no pin", std::nullopt, std::nullopt, false},
        {"province", pppTestProvincePin("ZJ"), "ZJ", false},
        {"province without code", PinnedScope{PinScope::Province, {}, "CN", {}}, std::nullopt, false},
        {"mainland", pppTestCountryPin("CN"), std::nullopt, true},
        {"mainland lower case", pppTestCountryPin("cn"), std::nullopt, false},
        {"another country", pppTestCountryPin("JP"), std::nullopt, false},
        {"node", PinnedScope{PinScope::Node, "n1", "CN", "ZJ"}, std::nullopt, false},
        {"unknown", PinnedScope{PinScope::Unknown, {}, "CN", "ZJ"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const VPNNodeChoiceState places = pppTestPlaces(pppTestAreas(), c.pinned);
        EXPECT_EQ(PPP::pinnedProvince(places), c.province) << c.name;
        EXPECT_EQ(PPP::pinnedMainlandCountry(places), c.mainland) << c.name;
    }
}

TEST(ProvincePagePresentationTest, TheSelectedProvince) {
    struct Case {
        const char* name;
        bool withAreas;
        std::optional<PinnedScope> pinned;
        std::optional<std::string> clicked;
        std::optional<std::string> expected;
    } cases[] = {
        {"no areas", false, pppTestProvincePin("ZJ"), "ZJ", std::nullopt},
        // Guangxi (10 ms) has no nodes and Guangdong (40 ms) is in maintenance.
        {"nothing: the fastest selectable", true, std::nullopt, std::nullopt, "FJ"},
        {"pinned", true, pppTestProvincePin("ZJ"), std::nullopt, "ZJ"},
        {"pinned but unavailable", true, pppTestProvincePin("GD"), std::nullopt, "GD"},
        {"clicked over the pin", true, pppTestProvincePin("ZJ"), "SH", "SH"},
        {"clicked without a pin", true, std::nullopt, "GX", "GX"},
        {"clicked and gone: the fastest, not the pin", true, pppTestProvincePin("ZJ"), "XX", "FJ"},
        {"pinned and gone", true, pppTestProvincePin("XX"), std::nullopt, "FJ"},
        {"automatic mainland pin", true, pppTestCountryPin("CN"), std::nullopt, "FJ"},
        {"node pin", true, PinnedScope{PinScope::Node, "n1", {}, "ZJ"}, std::nullopt, "FJ"},
    };
    for (const Case& c : cases) {
        const VPNNodeChoiceState places =
            pppTestPlaces(c.withAreas ? std::optional(pppTestAreas()) : std::nullopt, c.pinned);
        const auto selected = PPP::selected(places, c.clicked);
        ASSERT_EQ(selected.has_value(), c.expected.has_value()) << c.name;
        if (selected) EXPECT_EQ(selected->provinceCode, *c.expected) << c.name;
    }
}

TEST(ProvincePagePresentationTest, TheSelectedProvinceAmongOthers) {
    struct Case {
        const char* name;
        std::vector<ProvinceSummary> provinces;
        std::optional<std::string> expected;
    } cases[] = {
        {"none selectable", {pppTestProvince("A", "甲", 0, 5), pppTestProvince("B", "乙", 3, 5, LoadLevel::Maintenance)},
         std::nullopt},
        {"no latency anywhere: the first selectable",
         {pppTestProvince("A", "甲", 0, std::nullopt), pppTestProvince("B", "乙", 2, std::nullopt),
          pppTestProvince("C", "丙", 2, std::nullopt)},
         "B"},
        {"a tie: the first", {pppTestProvince("A", "甲", 1, 30), pppTestProvince("B", "乙", 2, 30)}, "A"},
        {"a latency beats none", {pppTestProvince("A", "甲", 1, std::nullopt), pppTestProvince("B", "乙", 2, 300)},
         "B"},
    };
    for (const Case& c : cases) {
        NodeAreas areas;
        areas.areas = {AreaSummary{AreaCode::North, "", c.provinces}};
        const auto selected = PPP::selected(pppTestPlaces(areas, std::nullopt), std::nullopt);
        ASSERT_EQ(selected.has_value(), c.expected.has_value()) << c.name;
        if (selected) EXPECT_EQ(selected->provinceCode, *c.expected) << c.name;
    }
}

TEST(ProvincePagePresentationTest, TheSummaryCountsAreTheServers) {
    EXPECT_EQ(PPP::summaryText(pppTestPlaces(std::nullopt, std::nullopt)), pppTestText("按省份就近选择出口"));
    // Five provinces in the lists, but the server sent 31 and 120.
    EXPECT_EQ(PPP::summaryText(pppTestPlaces(pppTestAreas(), std::nullopt)),
              pppTestText("31 个省级地区 · 120 个服务节点"));
    NodeAreas empty;
    EXPECT_EQ(PPP::summaryText(pppTestPlaces(empty, std::nullopt)), pppTestText("0 个省级地区 · 0 个服务节点"));
}

TEST(ProvincePagePresentationTest, ExitTextAndDrillDownByCatalogue) {
    const ProvinceSummary guangdong = pppTestProvince("GD", "广东", 5, 40);
    struct Case {
        const char* name;
        bool withCatalog;
        std::vector<Node> nodes;
        const char* exit;
        bool drills;
    } cases[] = {
        {"no catalogue", false, {}, "5 个节点", false},
        {"no nodes of the province",
         true,
         {pppTestNode("a", "CN", "SH", "上海"), pppTestNode("b", "CN", std::nullopt, "广州")},
         "5 个节点",
         false},
        {"nodes without cities", true, {pppTestNode("a", "CN", "GD", "")}, "5 个节点", true},
        {"two cities",
         true,
         {pppTestNode("a", "CN", "GD", "guangzhou", "广州"), pppTestNode("b", "CN", "GD", "深圳"),
          pppTestNode("c", "CN", "GD", "广州")},
         "广州 / 深圳 出口 · 5 个节点",
         true},
        {"four cities: the first three",
         true,
         {pppTestNode("a", "CN", "GD", "广州"), pppTestNode("b", "CN", "GD", "深圳"),
          pppTestNode("c", "CN", "GD", "佛山"), pppTestNode("d", "CN", "GD", "东莞")},
         "广州 / 深圳 / 佛山 出口 · 5 个节点",
         true},
        // Cities come from any node of the province code; drilling down needs mainland nodes.
        {"the province code in another country", true, {pppTestNode("a", "HK", "GD", "香港")}, "香港 出口 · 5 个节点",
         false},
    };
    for (const Case& c : cases) {
        VPNNodeChoiceState places = pppTestPlaces(pppTestAreas(), std::nullopt, c.nodes);
        if (!c.withCatalog) places.catalog.reset();
        EXPECT_EQ(PPP::exitText(places, guangdong), pppTestText(c.exit)) << c.name;
        EXPECT_EQ(PPP::canDrillDown(places, guangdong), c.drills) << c.name;
    }
}

TEST(ProvincePagePresentationTest, OnlyThePinOfThatProvinceIsItsPinning) {
    const ProvinceSummary zhejiang = pppTestProvince("ZJ", "浙江", 3, 20);
    struct Case {
        std::optional<const char*> pinningId;
        bool pinning;
    } cases[] = {
        {std::nullopt, false}, {"province:ZJ", true}, {"province:ZJX", false},
        {"province:zj", false}, {"country:CN", false}, {"auto", false},
    };
    for (const Case& c : cases) {
        VPNNodeChoiceState places = pppTestPlaces(pppTestAreas(), std::nullopt);
        if (c.pinningId) places.pinningId = pppTestText(*c.pinningId);
        EXPECT_EQ(PPP::isPinning(places, zhejiang), c.pinning) << c.pinningId.value_or("none");
    }
}

TEST(ProvincePagePresentationTest, TilesAndButtonTitles) {
    struct Case {
        ProvinceSummary province;
        const char* latency;
        const char* load;
        const char* nodes;
    } cases[] = {
        {pppTestProvince("GD", "广东", 8, 86, LoadLevel::Busy), "86ms", "较忙", "8"},
        {pppTestProvince("GD", "广东", 12, std::nullopt, LoadLevel::Normal), "--", "正常", "12"},
        // The tile says the level alone, though the card says maintenance.
        {pppTestProvince("GD", "广东", 0, 0, LoadLevel::Normal), "0ms", "正常", "0"},
        {pppTestProvince("GD", "广东", 3, 151, LoadLevel::Full), "151ms", "繁忙", "3"},
        {pppTestProvince("GD", "广东", 3, 20, LoadLevel::Maintenance), "20ms", "维护中", "3"},
        {pppTestProvince("GD", "广东", 3, 20, LoadLevel::Unknown), "20ms", "未知", "3"},
    };
    for (const Case& c : cases) {
        const auto stats = PPP::stats(c.province);
        EXPECT_EQ(stats[0], (PPP::Stat{pppTestText(c.latency), pppTestText("参考延迟")}));
        EXPECT_EQ(stats[1], (PPP::Stat{pppTestText(c.load), pppTestText("繁忙程度")}));
        EXPECT_EQ(stats[2], (PPP::Stat{pppTestText(c.nodes), pppTestText("节点")}));
    }
    const ProvinceSummary inner = pppTestProvince("NM", "内蒙古", 2, 20);
    EXPECT_EQ(PPP::connectTitle(inner), pppTestText("连接内蒙古线路"));
    EXPECT_EQ(PPP::serversTitle(inner), pppTestText("查看内蒙古的服务器 →"));
}

}  // namespace
}  // namespace qiv
