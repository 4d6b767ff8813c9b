#include "VPNFeature/Presentation/ServerListPresentation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using SLP = ServerListPresentation;

QString slpText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

Node slpNode(std::string id, std::string country, std::int64_t sort, std::string city = {},
             std::optional<std::string> province = std::nullopt, std::optional<std::string> cityName = std::nullopt) {
    Node node;
    node.nodeId = std::move(id);
    node.name = "server " + node.nodeId;
    node.countryCode = std::move(country);
    node.sort = sort;
    node.city = std::move(city);
    node.provinceCode = std::move(province);
    node.cityName = std::move(cityName);
    node.available = true;
    return node;
}

std::vector<std::string> slpIds(const std::vector<Node>& nodes) {
    std::vector<std::string> ids;
    for (const auto& node : nodes) ids.push_back(node.nodeId);
    return ids;
}

TEST(ServerListPresentationTest, ScopeTargetIsTheProvinceOrTheCountry) {
    EXPECT_EQ((ServerListTarget{"JP", std::nullopt, slpText("日本")}.scopeTarget()),
              (PinTarget{PinScope::Country, "JP"}));
    EXPECT_EQ((ServerListTarget{"CN", std::nullopt, slpText("中国大陆")}.scopeTarget()),
              (PinTarget{PinScope::Country, "CN"}));
    EXPECT_EQ((ServerListTarget{"CN", "GD", slpText("中国大陆 · 广东")}.scopeTarget()),
              (PinTarget{PinScope::Province, "GD"}));
}

TEST(ServerListPresentationTest, NodesOfATargetSortedBySortThenId) {
    NodeCatalog catalog;
    catalog.nodes = {
        slpNode("cn-b", "CN", 2, "", "GD"),
        slpNode("jp-2", "JP", 5),
        slpNode("cn-plain", "CN", 0),
        slpNode("cn-a", "CN", 2, "", "GD"),
        slpNode("cn-sh", "CN", 1, "", "SH"),
        slpNode("jp-10", "JP", 5),
        slpNode("jp-1", "JP", 9),
        slpNode("cn-lower", "CN", 0, "", "gd"),
        slpNode("jp-0", "jp", 0),
    };
    struct Case {
        ServerListTarget target;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases{
        // Equal `sort` falls back to the id in plain string order.
        {{"JP", std::nullopt, {}}, {"jp-10", "jp-2", "jp-1"}},
        // A node without a province code is only the country's.
        {{"CN", std::nullopt, {}}, {"cn-lower", "cn-plain", "cn-sh", "cn-a", "cn-b"}},
        {{"CN", "GD", {}}, {"cn-a", "cn-b"}},
        {{"CN", "XX", {}}, {}},
        {{"US", std::nullopt, {}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(slpIds(SLP::nodes(catalog, c.target)), c.ids) << c.target.countryCode;
    EXPECT_TRUE(SLP::nodes(std::nullopt, ServerListTarget{"JP", std::nullopt, {}}).empty());
}

TEST(ServerListPresentationTest, CitiesChipsAndFilter) {
    const std::vector<Node> nodes{
        slpNode("1", "JP", 0, "tokyo", std::nullopt, "东京"),
        slpNode("2", "JP", 0, "osaka", std::nullopt, ""),
        slpNode("3", "JP", 0, "", std::nullopt, ""),
        slpNode("4", "JP", 0, "x", std::nullopt, "东京"),
        slpNode("5", "JP", 0, "osaka"),
    };
    EXPECT_EQ(SLP::cities(nodes), (std::vector<QString>{slpText("东京"), "osaka"}));
    const std::vector<SLP::CityChip> chips{
        {std::nullopt, slpText("全部 5")}, {slpText("东京"), slpText("东京")}, {QString("osaka"), "osaka"}};
    EXPECT_EQ(SLP::chips(nodes), chips);
    EXPECT_EQ(SLP::chips(nodes)[0].id(), "all");
    EXPECT_EQ(SLP::chips(nodes)[1].id(), slpText("东京"));

    EXPECT_EQ(slpIds(SLP::filtered(nodes, std::nullopt)), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(slpIds(SLP::filtered(nodes, slpText("东京"))), (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(slpIds(SLP::filtered(nodes, QString("osaka"))), (std::vector<std::string>{"2", "5"}));
    EXPECT_TRUE(SLP::filtered(nodes, QString("kyoto")).empty());
}

TEST(ServerListPresentationTest, OneCityOrNoneShowsNoChips) {
    EXPECT_TRUE(SLP::chips({}).empty());
    EXPECT_TRUE(
        SLP::chips({slpNode("1", "JP", 0, "tokyo"), slpNode("2", "JP", 0, "x", std::nullopt, "tokyo")}).empty());
    EXPECT_TRUE(SLP::chips({slpNode("1", "JP", 0), slpNode("2", "JP", 0)}).empty());
    EXPECT_TRUE(SLP::chips({slpNode("1", "JP", 0, "tokyo"), slpNode("2", "JP", 0)}).empty());
}

TEST(ServerListPresentationTest, FilteringKeepsTheSortedOrder) {
    NodeCatalog catalog;
    catalog.nodes = {slpNode("b", "JP", 1, "tokyo"), slpNode("c", "JP", 0, "osaka"), slpNode("a", "JP", 1, "tokyo")};
    const auto nodes = SLP::nodes(catalog, ServerListTarget{"JP", std::nullopt, {}});
    EXPECT_EQ(slpIds(SLP::filtered(nodes, QString("tokyo"))), (std::vector<std::string>{"a", "b"}));
}

TEST(ServerListPresentationTest, HeaderSubtitleAndAutoRow) {
    EXPECT_EQ(SLP::headerSubtitle(12), slpText("12 台服务器 · 固定后出口 IP 稳定"));
    EXPECT_EQ(SLP::headerSubtitle(0), slpText("0 台服务器 · 固定后出口 IP 稳定"));
    EXPECT_FALSE(SLP::showsAutoRow({}));
    EXPECT_FALSE(SLP::showsAutoRow({slpNode("1", "JP", 0)}));
    EXPECT_TRUE(SLP::showsAutoRow({slpNode("1", "JP", 0), slpNode("2", "JP", 0)}));
}

TEST(ServerListPresentationTest, CardSubtitleTable) {
    struct Case {
        std::optional<std::int64_t> latency;
        std::optional<std::int64_t> load;
        std::optional<LoadLevel> level;
        const char* subtitle;
    };
    const std::vector<Case> cases{
        {42, 65, LoadLevel::Busy, "42ms · 负载 65% · 较忙"},
        {std::nullopt, std::nullopt, std::nullopt, "--ms · 负载 --%"},
        {10, 5, LoadLevel::Normal, "10ms · 负载 5%"},
        {300, 100, LoadLevel::Full, "300ms · 负载 100% · 繁忙"},
        {0, std::nullopt, LoadLevel::Maintenance, "0ms · 负载 --% · 维护中"},
        {std::nullopt, 0, LoadLevel::Unknown, "--ms · 负载 0% · 未知"},
    };
    for (const auto& c : cases) {
        Node node = slpNode("1", "JP", 0);
        node.latencyMs = c.latency;
        node.loadPct = c.load;
        node.loadLevel = c.level;
        EXPECT_EQ(SLP::cardSubtitle(node), slpText(c.subtitle)) << c.subtitle;
    }
}

TEST(ServerListPresentationTest, SelectabilityAndPinnedToast) {
    struct Case {
        bool available;
        std::optional<LoadLevel> level;
        bool selectable;
        const char* toast;
    };
    const std::vector<Case> cases{
        {true, std::nullopt, true, "已固定 东京 01"},
        {true, LoadLevel::Normal, true, "已固定 东京 01"},
        {true, LoadLevel::Busy, true, "已固定 东京 01"},
        {true, LoadLevel::Unknown, true, "已固定 东京 01"},
        {true, LoadLevel::Full, true, "已固定 东京 01，该线路繁忙，速度可能受影响"},
        {true, LoadLevel::Maintenance, false, "已固定 东京 01"},
        {false, LoadLevel::Normal, false, "已固定 东京 01"},
        {false, std::nullopt, false, "已固定 东京 01"},
    };
    for (const auto& c : cases) {
        Node node = slpNode("1", "JP", 0);
        node.name = "东京 01";
        node.available = c.available;
        node.loadLevel = c.level;
        EXPECT_EQ(SLP::isSelectable(node), c.selectable) << c.toast;
        EXPECT_EQ(SLP::pinnedToast(node), slpText(c.toast));
    }
}

// Tokyo 1 and 2, Osaka 1, and one Tokyo server named twice; one American server.
VPNNodeChoiceState slpPlaces(LoadState state = LoadState::loaded()) {
    VPNNodeChoiceState places;
    places.catalogState = std::move(state);
    if (places.catalogState.kind() != LoadState::Kind::Loaded) return places;
    NodeCatalog catalog;
    CountrySummary japan;
    japan.countryCode = "JP";
    japan.countryName = "日本";
    catalog.countries = {japan};
    catalog.nodes = {slpNode("jp-1", "JP", 1, "东京"), slpNode("jp-2", "JP", 2, "东京"),
                     slpNode("jp-3", "JP", 3, "大阪"), slpNode("jp-1", "JP", 4, "东京"),
                     slpNode("us-1", "US", 1, "纽约")};
    places.catalog = catalog;
    return places;
}

std::vector<std::string> slpTileIds(const SLP::Page& page) {
    std::vector<std::string> ids;
    for (const auto& tile : page.tiles) ids.push_back(tile.id());
    return ids;
}

TEST(ServerListPresentationTest, PageShowsOneContentByTheCatalogueAndTheTarget) {
    const ServerListTarget japan{"JP", std::nullopt, slpText("日本")};
    const ServerListTarget korea{"KR", std::nullopt, slpText("韩国")};
    struct Case {
        const char* name;
        VPNNodeChoiceState places;
        ServerListTarget target;
        SLP::Content content;
    };
    const Case cases[] = {
        {"idle", slpPlaces(LoadState::idle()), japan, SLP::Content::Placeholder},
        {"loading", slpPlaces(LoadState::loading()), japan, SLP::Content::Placeholder},
        {"failed", slpPlaces(LoadState::failed(slpText("加载失败"))), japan, SLP::Content::Failed},
        {"no servers", slpPlaces(), korea, SLP::Content::Empty},
        {"servers", slpPlaces(), japan, SLP::Content::List},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SLP::content(c.places, c.target), c.content);
        const SLP::Page page = SLP::page(c.places, c.target, slpText("东京"));
        EXPECT_EQ(page.content, c.content);
        EXPECT_EQ(page.failure, c.content == SLP::Content::Failed ? slpText("加载失败") : QString());
        EXPECT_EQ(page.pinText, SLP::currentPinText(c.places, c.target));
        if (c.content != SLP::Content::List) {
            EXPECT_TRUE(page.tiles.empty());
            EXPECT_TRUE(page.chips.empty());
            EXPECT_FALSE(page.showsAutoRow);
        }
    }
}

TEST(ServerListPresentationTest, PageFiltersByAChosenCityOnlyWhileAChipOffersIt) {
    const ServerListTarget japan{"JP", std::nullopt, slpText("日本")};
    const VPNNodeChoiceState places = slpPlaces();
    struct Case {
        const char* name;
        std::optional<QString> chosen;
        std::optional<QString> shown;
        std::vector<std::string> tiles;
    };
    const Case cases[] = {
        {"all", std::nullopt, std::nullopt, {"jp-1", "jp-2", "jp-3"}},
        {"tokyo", slpText("东京"), slpText("东京"), {"jp-1", "jp-2"}},
        {"osaka", slpText("大阪"), slpText("大阪"), {"jp-3"}},
        {"a city gone", slpText("京都"), std::nullopt, {"jp-1", "jp-2", "jp-3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SLP::Page page = SLP::page(places, japan, c.chosen);
        EXPECT_EQ(SLP::shownCity(SLP::nodes(places.catalog, japan), c.chosen), c.shown);
        EXPECT_EQ(page.city, c.shown);
        EXPECT_EQ(slpTileIds(page), c.tiles) << "one tile per server";
        ASSERT_EQ(page.chips.size(), 3u);
        EXPECT_EQ(page.chips[0].title, slpText("全部 4"));
        EXPECT_TRUE(page.showsAutoRow);
        EXPECT_EQ(page.subtitle, SLP::headerSubtitle(4));
    }
}

TEST(ServerListPresentationTest, PageMarksThePinnedServerThePinInFlightAndTheAutomaticChoice) {
    const ServerListTarget japan{"JP", std::nullopt, slpText("日本")};
    struct Case {
        const char* name;
        std::optional<PinnedScope> pinned;
        std::optional<QString> pinning;
        std::optional<std::string> pinnedTile;
        std::optional<std::string> pinningTile;
        bool autoSelected;
        bool autoPinning;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false},
        {"a server", PinnedScope{PinScope::Node, "jp-2", "JP", std::nullopt}, std::nullopt, "jp-2", std::nullopt, false,
         false},
        {"the country", PinnedScope{PinScope::Country, std::nullopt, "JP", std::nullopt}, std::nullopt, std::nullopt,
         std::nullopt, true, false},
        {"pinning a server", std::nullopt, slpText("node:jp-3"), std::nullopt, "jp-3", false, false},
        {"pinning the country", std::nullopt, slpText("country:JP"), std::nullopt, std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VPNNodeChoiceState places = slpPlaces();
        places.catalog->pinned = c.pinned;
        places.pinningId = c.pinning;
        const SLP::Page page = SLP::page(places, japan, std::nullopt);
        EXPECT_EQ(page.autoSelected, c.autoSelected);
        EXPECT_EQ(page.autoPinning, c.autoPinning);
        EXPECT_EQ(page.anyPinning, c.pinning.has_value());
        for (const auto& tile : page.tiles) {
            EXPECT_EQ(tile.isPinned, tile.id() == c.pinnedTile) << tile.id();
            EXPECT_EQ(tile.isPinning, tile.id() == c.pinningTile) << tile.id();
            EXPECT_EQ(tile.disabled, c.pinning.has_value()) << tile.id();
        }
    }
}

TEST(ServerListPresentationTest, TextsOfTheTarget) {
    const ServerListTarget japan{"JP", std::nullopt, slpText("日本")};
    const ServerListTarget guangdong{"CN", "GD", slpText("中国大陆 · 广东")};
    EXPECT_EQ(SLP::backTitle(japan), slpText("返回选择节点"));
    EXPECT_EQ(SLP::backTitle(guangdong), slpText("返回中国大陆省份"));
    EXPECT_EQ(SLP::autoPinningId(japan), slpText("country:JP"));
    EXPECT_EQ(SLP::autoPinningId(guangdong), slpText("province:GD"));
    EXPECT_EQ(SLP::autoSubtitle(japan), slpText("由服务端在日本的可用服务器中选择"));
    EXPECT_EQ(SLP::autoSpokenLabel(false), slpText("自动选择延迟最低的服务器"));
    EXPECT_EQ(SLP::autoSpokenLabel(true), slpText("自动选择延迟最低的服务器，已选中"));
    const VPNNodeChoiceState places = slpPlaces();
    EXPECT_EQ(SLP::currentPinText(places, japan), slpText("当前未固定日本的服务器"));
}

}  // namespace
}  // namespace qiv
