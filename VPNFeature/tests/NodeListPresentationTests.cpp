#include "VPNFeature/Presentation/NodeListPresentation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using NLP = NodeListPresentation;
using NlpTone = NLP::LatencyTone;

QString nlpText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

CountrySummary nlpCountry(std::string code, std::int64_t nodes, RouteType route = RouteType::Outbound,
                          std::optional<std::string> localized = std::nullopt) {
    CountrySummary country;
    country.countryCode = std::move(code);
    country.nodeCount = nodes;
    country.routeType = route;
    country.countryName = std::move(localized);
    return country;
}

Node nlpNode(std::string id, std::string country, std::string city,
             std::optional<std::string> cityName = std::nullopt) {
    Node node;
    node.nodeId = std::move(id);
    node.name = node.nodeId;
    node.countryCode = std::move(country);
    node.city = std::move(city);
    node.cityName = std::move(cityName);
    node.available = true;
    return node;
}

Node nlpProvinceNode(std::string id, std::string province, std::string city, std::optional<std::string> cityName = {}) {
    Node node = nlpNode(std::move(id), "CN", std::move(city), std::move(cityName));
    node.routeType = RouteType::InboundCN;
    node.provinceCode = std::move(province);
    return node;
}

std::vector<std::string> nlpCodes(const std::vector<NLP::CountryRow>& rows) {
    std::vector<std::string> codes;
    for (const auto& row : rows) codes.push_back(row.countryCode);
    return codes;
}

// Japan and the US outbound, mainland China inbound with two provinces' nodes.
NodeCatalog nlpCatalog() {
    NodeCatalog catalog;
    catalog.countries = {nlpCountry("JP", 3, RouteType::Outbound, "日本"),
                         nlpCountry("CN", 2, RouteType::InboundCN, "中国大陆"),
                         nlpCountry("US", 1, RouteType::Outbound, "美国")};
    Node tokyo = nlpNode("jp-1", "JP", "tokyo", "东京");
    Node osaka = nlpNode("jp-2", "JP", "Osaka", "");
    Node sanJose = nlpNode("us-1", "US", "san jose", "圣何塞");
    Node shenzhen = nlpProvinceNode("cn-1", "GD", "shenzhen", "深圳");
    shenzhen.provinceName = "广东";
    Node shanghai = nlpProvinceNode("cn-2", "SH", "shanghai", "上海");
    catalog.nodes = {tokyo, osaka, sanJose, shenzhen, shanghai};
    return catalog;
}

TEST(NodeListPresentationTest, LatencyToneBoundariesAre71And151) {
    struct Case {
        std::optional<long long> ms;
        NlpTone tone;
    };
    const std::vector<Case> cases{
        {std::nullopt, NlpTone::Unknown},
        {-5, NlpTone::Good},
        {0, NlpTone::Good},
        {70, NlpTone::Good},
        {71, NlpTone::Fair},
        {150, NlpTone::Fair},
        {151, NlpTone::Poor},
        {5000, NlpTone::Poor},
    };
    for (const auto& c : cases) EXPECT_EQ(NLP::latencyTone(c.ms), c.tone) << (c.ms ? *c.ms : -1);
}

TEST(NodeListPresentationTest, LoadBarTable) {
    struct Case {
        std::optional<LoadLevel> level;
        std::optional<NLP::LoadBar> bar;
    };
    const std::vector<Case> cases{
        {LoadLevel::Normal, NLP::LoadBar{1.0 / 3.0, NlpTone::Good, nlpText("正常")}},
        {LoadLevel::Busy, NLP::LoadBar{2.0 / 3.0, NlpTone::Fair, nlpText("较忙")}},
        {LoadLevel::Full, NLP::LoadBar{1.0, NlpTone::Poor, nlpText("繁忙")}},
        {LoadLevel::Maintenance, NLP::LoadBar{0, NlpTone::Unknown, nlpText("维护中")}},
        {LoadLevel::Unknown, NLP::LoadBar{0, NlpTone::Unknown, nlpText("未知")}},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NLP::loadBar(c.level), c.bar) << (c.level ? toWire(*c.level) : "none");
}

TEST(NodeListPresentationTest, SegmentWordsTitlesAndParsing) {
    EXPECT_EQ(NLP::allSegments, (std::array<NLP::Segment, 2>{NLP::Segment::All, NLP::Segment::Inbound}));
    EXPECT_EQ(NLP::rawValue(NLP::Segment::All), "all");
    EXPECT_EQ(NLP::rawValue(NLP::Segment::Inbound), "inbound");
    EXPECT_EQ(NLP::title(NLP::Segment::All), nlpText("全部"));
    EXPECT_EQ(NLP::title(NLP::Segment::Inbound), nlpText("回国线路"));
    EXPECT_EQ(NLP::segment("all"), NLP::Segment::All);
    EXPECT_EQ(NLP::segment("inbound"), NLP::Segment::Inbound);
    for (const char* other : {"", "All", "INBOUND", " all", "inboundCN"})
        EXPECT_EQ(NLP::segment(other), std::nullopt) << other;
}

TEST(NodeListPresentationTest, SegmentsOfferInboundOnlyWithAnInboundCountry) {
    using S = NLP::Segment;
    EXPECT_EQ(NLP::segments(std::nullopt), std::vector<S>{S::All});
    NodeCatalog catalog;
    EXPECT_EQ(NLP::segments(catalog), std::vector<S>{S::All});
    catalog.countries = {nlpCountry("JP", 1), nlpCountry("XX", 1, RouteType::Unknown)};
    EXPECT_EQ(NLP::segments(catalog), std::vector<S>{S::All});
    catalog.countries.push_back(nlpCountry("CN", 1, RouteType::InboundCN));
    EXPECT_EQ(NLP::segments(catalog), (std::vector<S>{S::All, S::Inbound}));
}

TEST(NodeListPresentationTest, RowsKeepStoredOrderAndFilterBySegment) {
    const NodeCatalog catalog = nlpCatalog();
    EXPECT_TRUE(NLP::rows(std::nullopt, NLP::Segment::All, {}, std::nullopt, {}).empty());
    EXPECT_EQ(nlpCodes(NLP::rows(catalog, NLP::Segment::All, {}, std::nullopt, {})),
              (std::vector<std::string>{"JP", "CN", "US"}));
    EXPECT_EQ(nlpCodes(NLP::rows(catalog, NLP::Segment::Inbound, {}, std::nullopt, {})),
              std::vector<std::string>{"CN"});
    // Only spaces and line breaks (ideographic space among them) search for nothing.
    EXPECT_EQ(nlpCodes(NLP::rows(catalog, NLP::Segment::All, nlpText(" \n\t\u3000 "), std::nullopt, {})),
              (std::vector<std::string>{"JP", "CN", "US"}));
}

TEST(NodeListPresentationTest, SearchTermsTable) {
    const NodeCatalog catalog = nlpCatalog();
    const std::vector<std::string> provinceNames{"广东", "上海", "浙江"};
    struct Case {
        const char* search;
        std::vector<std::string> provinces;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases{
        {"日本", {}, {"JP"}},             // display name
        {"cn", {}, {"CN"}},               // code, lowercased query against the code
        {"  Jp\n", {}, {"JP"}},           // trimmed and lowercased
        {"东京", {}, {"JP"}},             // city name
        {"TOKYO", {}, {"JP"}},            // city, also when a city name is given
        {"osaka", {}, {"JP"}},            // empty city name falls back to the city
        {"san", {}, {"US"}},              // part of a city
        {"广东", {}, {"CN"}},             // a node's province name
        {"浙江", {}, {}},                 // a province nobody passed and no node has
        {"浙江", provinceNames, {"CN"}},  // a province of the passed names
        {"上海", {}, {"CN"}},             // a node's city name
        {"zz", provinceNames, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nlpCodes(NLP::rows(catalog, NLP::Segment::All, nlpText(c.search), std::nullopt, c.provinces)),
                  c.codes)
            << c.search;
    }
}

TEST(NodeListPresentationTest, ProvinceNamesFindOnlyTheMainland) {
    NodeCatalog catalog;
    catalog.countries = {nlpCountry("HK", 1, RouteType::Outbound, "香港"), nlpCountry("CN", 1, RouteType::InboundCN)};
    EXPECT_EQ(nlpCodes(NLP::rows(catalog, NLP::Segment::All, nlpText("香港"), std::nullopt, {"香港"})),
              (std::vector<std::string>{"HK", "CN"}));
    EXPECT_EQ(nlpCodes(NLP::rows(catalog, NLP::Segment::All, nlpText("四川"), std::nullopt, {"四川"})),
              std::vector<std::string>{"CN"});
}

TEST(NodeListPresentationTest, SearchFindsEveryCountryWithANodeInTheCity) {
    NodeCatalog catalog;
    catalog.countries = {nlpCountry("US", 1), nlpCountry("GB", 1), nlpCountry("DE", 1)};
    catalog.nodes = {nlpNode("us", "US", "Portland"), nlpNode("gb", "GB", "x", "Portland Bill"),
                     nlpNode("de", "DE", "Berlin")};
    EXPECT_EQ(nlpCodes(NLP::rows(catalog, NLP::Segment::All, nlpText("portland"), std::nullopt, {})),
              (std::vector<std::string>{"US", "GB"}));
}

TEST(NodeListPresentationTest, RowFieldsSubtitleLoadAndMaintenance) {
    CountrySummary plain = nlpCountry("JP", 12, RouteType::Outbound, "日本");
    plain.minLatencyMs = 42;
    plain.loadLevel = LoadLevel::Busy;
    CountrySummary mainland = nlpCountry("CN", 120, RouteType::InboundCN);
    mainland.hasAreas = true;
    mainland.provinceCount = 31;
    CountrySummary areasWithoutCount = nlpCountry("TW", 7);
    areasWithoutCount.hasAreas = true;
    CountrySummary empty = nlpCountry("KR", 0);
    empty.loadLevel = LoadLevel::Normal;
    CountrySummary maintenance = nlpCountry("SG", 4);
    maintenance.loadLevel = LoadLevel::Maintenance;
    NodeCatalog catalog;
    catalog.countries = {plain, mainland, areasWithoutCount, empty, maintenance};

    const auto rows = NLP::rows(catalog, NLP::Segment::All, {}, std::nullopt, {});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0],
              (NLP::CountryRow{"JP", nlpText("日本"), nlpText("12 节点"), 42,
                               NLP::LoadBar{2.0 / 3.0, NlpTone::Fair, nlpText("较忙")}, false, false, false, plain}));
    EXPECT_EQ(rows[0].id(), "JP");
    EXPECT_EQ(rows[1].name, nlpText("中国大陆"));  // built-in name without a localized one
    EXPECT_EQ(rows[1].subtitle, nlpText("31 个省级地区 · 120 节点"));
    EXPECT_TRUE(rows[1].hasAreas);
    EXPECT_EQ(rows[1].load, std::nullopt);
    EXPECT_EQ(rows[1].latencyMs, std::nullopt);
    EXPECT_EQ(rows[2].subtitle, nlpText("7 节点"));
    const NLP::LoadBar maintenanceBar{0, NlpTone::Unknown, nlpText("维护中")};
    EXPECT_TRUE(rows[3].isMaintenance);
    EXPECT_EQ(rows[3].load, maintenanceBar);
    EXPECT_EQ(rows[3].subtitle, nlpText("0 节点"));
    EXPECT_TRUE(rows[4].isMaintenance);
    EXPECT_EQ(rows[4].load, maintenanceBar);
    EXPECT_FALSE(rows[0].isMaintenance);
}

TEST(NodeListPresentationTest, PinnedMarkByScope) {
    const NodeCatalog catalog = nlpCatalog();
    struct Case {
        const char* label;
        std::optional<PinnedScope> pinned;
        std::vector<std::string> marked;
    };
    const std::vector<Case> cases{
        {"none", std::nullopt, {}},
        {"country", PinnedScope{PinScope::Country, {}, "US", {}}, {"US"}},
        {"country CN", PinnedScope{PinScope::Country, {}, "CN", {}}, {"CN"}},
        {"country without code", PinnedScope{PinScope::Country, {}, {}, {}}, {}},
        {"country code in lower case", PinnedScope{PinScope::Country, {}, "us", {}}, {}},
        {"province", PinnedScope{PinScope::Province, {}, {}, "GD"}, {"CN"}},
        {"node", PinnedScope{PinScope::Node, "jp-2", {}, {}}, {"JP"}},
        {"missing node", PinnedScope{PinScope::Node, "gone", "US", {}}, {}},
        {"node without id", PinnedScope{PinScope::Node, {}, {}, {}}, {}},
        {"unknown", PinnedScope{PinScope::Unknown, "jp-1", "JP", "GD"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> marked;
        for (const auto& row : NLP::rows(catalog, NLP::Segment::All, {}, c.pinned, {}))
            if (row.isPinned) marked.push_back(row.countryCode);
        EXPECT_EQ(marked, c.marked) << c.label;
    }
    // The pinned row is not moved.
    EXPECT_EQ(nlpCodes(NLP::rows(catalog, NLP::Segment::All, {}, PinnedScope{PinScope::Country, {}, "US", {}}, {})),
              (std::vector<std::string>{"JP", "CN", "US"}));
}

TEST(NodeListPresentationTest, AreaChipsAndProvinces) {
    EXPECT_TRUE(NLP::areaChips(std::nullopt).empty());
    NodeAreas none;
    EXPECT_EQ(NLP::areaChips(none), (std::vector<NLP::AreaChip>{{std::nullopt, nlpText("全部 0")}}));

    NodeAreas areas;
    const ProvinceSummary gd{"GD", "广东", 8, 30, LoadLevel::Busy};
    const ProvinceSummary sh{"SH", "上海", 4, 20, LoadLevel::Normal};
    const ProvinceSummary bj{"BJ", "北京", 2, std::nullopt, LoadLevel::Normal};
    areas.areas = {AreaSummary{AreaCode::South, "", {gd}}, AreaSummary{AreaCode::East, "华东沿海", {sh}},
                   AreaSummary{AreaCode::North, "", {bj}}, AreaSummary{AreaCode::East, "", {}},
                   AreaSummary{AreaCode::Unknown, "", {}}};
    const auto chips = NLP::areaChips(areas);
    const std::vector<NLP::AreaChip> expected{
        {std::nullopt, nlpText("全部 3")},  {AreaCode::South, nlpText("华南")}, {AreaCode::East, nlpText("华东沿海")},
        {AreaCode::North, nlpText("华北")}, {AreaCode::East, nlpText("华东")},  {AreaCode::Unknown, nlpText("未知")},
    };
    EXPECT_EQ(chips, expected);
    std::vector<QString> ids;
    for (const auto& chip : chips) ids.push_back(chip.id());
    EXPECT_EQ(ids, (std::vector<QString>{"all", "south", "east", "north", "east", "unknown"}));

    struct NameCase {
        AreaCode code;
        const char* title;
    };
    for (const auto& c : std::vector<NameCase>{{AreaCode::East, "华东"},
                                               {AreaCode::South, "华南"},
                                               {AreaCode::North, "华北"},
                                               {AreaCode::Central, "华中"},
                                               {AreaCode::Southwest, "西南"},
                                               {AreaCode::Northwest, "西北"},
                                               {AreaCode::Northeast, "东北"},
                                               {AreaCode::Unknown, "未知"}}) {
        NodeAreas one;
        one.areas = {AreaSummary{c.code, "", {}}};
        EXPECT_EQ(NLP::areaChips(one).at(1).title, nlpText(c.title)) << toWire(c.code);
    }

    EXPECT_TRUE(NLP::provinces(std::nullopt, std::nullopt).empty());
    EXPECT_EQ(NLP::provinces(areas, std::nullopt), (std::vector<ProvinceSummary>{gd, sh, bj}));
    EXPECT_EQ(NLP::provinces(areas, AreaCode::East), std::vector<ProvinceSummary>{sh});  // the first east area
    EXPECT_TRUE(NLP::provinces(areas, AreaCode::Central).empty());
}

TEST(NodeListPresentationTest, ProvinceSubtitleTable) {
    struct Case {
        std::int64_t nodes;
        LoadLevel level;
        const char* subtitle;
    };
    const std::vector<Case> cases{
        {8, LoadLevel::Busy, "8 节点 · 较忙"}, {3, LoadLevel::Normal, "3 节点 · 正常"},
        {5, LoadLevel::Full, "5 节点 · 繁忙"}, {1, LoadLevel::Unknown, "1 节点 · 未知"},
        {0, LoadLevel::Normal, "维护中"},      {-1, LoadLevel::Normal, "维护中"},
        {9, LoadLevel::Maintenance, "维护中"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NLP::provinceSubtitle(ProvinceSummary{"GD", "广东", c.nodes, std::nullopt, c.level}),
                  nlpText(c.subtitle))
            << c.subtitle;
    }
}

TEST(NodeListPresentationTest, ExitCitiesTakeTheFirstThreeDistinctDisplayCities) {
    EXPECT_TRUE(NLP::exitCities("GD", std::nullopt).empty());
    NodeCatalog catalog;
    catalog.nodes = {
        nlpProvinceNode("1", "GD", "", ""),  // empty city: skipped
        nlpProvinceNode("2", "GD", "shenzhen", "深圳"),
        nlpNode("3", "CN", "beijing", "北京"),         // no province code
        nlpProvinceNode("4", "gd", "foshan", "佛山"),  // another code (case differs)
        nlpProvinceNode("5", "GD", "guangzhou", ""),   // empty city name: the city
        nlpProvinceNode("6", "GD", "x", "深圳"),       // duplicate
        nlpProvinceNode("7", "GD", "zhuhai", "珠海"),
        nlpProvinceNode("8", "GD", "dongguan", "东莞"),
    };
    EXPECT_EQ(NLP::exitCities("GD", catalog), (std::vector<QString>{nlpText("深圳"), "guangzhou", nlpText("珠海")}));
    EXPECT_EQ(NLP::exitCities("gd", catalog), std::vector<QString>{nlpText("佛山")});
    EXPECT_TRUE(NLP::exitCities("SH", catalog).empty());
}

TEST(NodeListPresentationTest, DisplayCityPrefersANonEmptyCityName) {
    EXPECT_EQ(NLP::displayCity(nlpNode("a", "JP", "tokyo", "东京")), nlpText("东京"));
    EXPECT_EQ(NLP::displayCity(nlpNode("b", "JP", "osaka", "")), "osaka");
    EXPECT_EQ(NLP::displayCity(nlpNode("c", "JP", "nagoya")), "nagoya");
}

TEST(NodeListPresentationTest, PageShowsOneContentByTheCatalogueTheSegmentAndTheSearch) {
    NodeCatalog outboundOnly;
    outboundOnly.countries = {nlpCountry("JP", 2)};
    outboundOnly.nodes = {nlpNode("jp1", "JP", "tokyo")};
    NodeCatalog withInbound = outboundOnly;
    withInbound.countries.push_back(nlpCountry("CN", 1, RouteType::InboundCN));
    withInbound.nodes.push_back(nlpNode("cn1", "CN", "shanghai"));
    struct Case {
        const char* name;
        LoadState state;
        std::optional<NodeCatalog> catalog;
        NLP::Segment segment;
        const char* search;
        NLP::Content content;
        std::vector<std::string> rows;
        const char* emptyText;
        bool segments;
    };
    const Case cases[] = {
        {"idle", LoadState::idle(), std::nullopt, NLP::Segment::All, "", NLP::Content::Placeholder, {}, "", false},
        {"loading",
         LoadState::loading(),
         std::nullopt,
         NLP::Segment::All,
         "",
         NLP::Content::Placeholder,
         {},
         "",
         false},
        {"failed",
         LoadState::failed(nlpText("加载失败")),
         std::nullopt,
         NLP::Segment::All,
         "",
         NLP::Content::Failed,
         {},
         "",
         false},
        {"all", LoadState::loaded(), withInbound, NLP::Segment::All, "", NLP::Content::Rows, {"JP", "CN"}, "", true},
        {"inbound", LoadState::loaded(), withInbound, NLP::Segment::Inbound, "", NLP::Content::Rows, {"CN"}, "", true},
        {"searched",
         LoadState::loaded(),
         withInbound,
         NLP::Segment::All,
         "tokyo",
         NLP::Content::Rows,
         {"JP"},
         "",
         true},
        {"nothing matched",
         LoadState::loaded(),
         outboundOnly,
         NLP::Segment::All,
         " x ",
         NLP::Content::Empty,
         {},
         "没有找到匹配的国家、城市或省份",
         false},
        {"no countries",
         LoadState::loaded(),
         NodeCatalog{},
         NLP::Segment::All,
         "",
         NLP::Content::Empty,
         {},
         "暂无可用节点",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VPNNodeChoiceState places;
        places.catalogState = c.state;
        places.catalog = c.catalog;
        const NLP::Page page = NLP::page(places, c.segment, nlpText(c.search));
        EXPECT_EQ(page.content, c.content);
        std::vector<std::string> codes;
        for (const auto& row : page.rows) codes.push_back(row.countryCode);
        EXPECT_EQ(codes, c.rows);
        EXPECT_EQ(page.emptyText, nlpText(c.emptyText));
        EXPECT_EQ(page.failure, c.content == NLP::Content::Failed ? nlpText("加载失败") : QString());
        EXPECT_EQ(page.showsSegments, c.segments);
        EXPECT_EQ(page.showsInboundCard, c.segments) << "the inbound card goes with an inbound country";
    }
}

}  // namespace
}  // namespace qiv
