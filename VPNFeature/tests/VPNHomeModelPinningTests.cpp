#include "VPNFeature/tests/VPNModelFixture.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;
using LoadState = VPNHomeModel::LoadState;

CountrySummary countryOf(std::string code, std::int64_t count = 1, std::optional<LoadLevel> load = std::nullopt,
                         bool hasAreas = false) {
    CountrySummary country;
    country.countryCode = std::move(code);
    country.nodeCount = count;
    country.loadLevel = load;
    country.hasAreas = hasAreas;
    return country;
}

ProvinceSummary provinceOf(std::string code, std::string name, std::int64_t count = 1,
                           LoadLevel load = LoadLevel::Normal) {
    return ProvinceSummary{std::move(code), std::move(name), count, std::nullopt, load};
}

Node serverOf(std::string id, std::string country, std::optional<std::string> province = std::nullopt) {
    Node node = nodeOf(std::move(id), std::move(country));
    node.available = true;
    node.provinceCode = std::move(province);
    return node;
}

struct VPNModelPinning : VPNModelFixture {
    std::vector<DesignFrame> pages;

    // A catalogue with servers in Japan and in Guangdong, the given pin, loaded.
    void buildWith(std::optional<PinnedScope> pinned) {
        NodeCatalog catalog;
        catalog.countries = {countryOf("JP"), countryOf("CN", 1, std::nullopt, true)};
        catalog.nodes = {serverOf("jp1", "JP"), serverOf("gd1", "CN", "GD")};
        catalog.pinned = std::move(pinned);
        nodes.catalog = catalog;
        build();
        navigate = [this](DesignFrame page) { pages.push_back(page); };
        runTask(model->start());
    }

    void bringUp() {
        nodes.profiles.push_back(tunnelProfile(nodeOf("jp1"), TunnelProfile::RoutingMode::Rule, TunnelMode::Pinned));
        model->connection().connect(false, "user");
        advance(1s);
        tunnel.report(VPNStatus::connected(clock.now()));
        settle();
        ASSERT_EQ(state().phase, Phase::connected());
    }
};

const PinnedScope countryPin{PinScope::Country, {}, "JP", {}};
const PinnedScope provincePin{PinScope::Province, {}, {}, "GD"};

// Each entry point while idle: whether it reaches the backend, with what, and
// what follows.
TEST_F(VPNModelPinning, EntryPointsWhileIdle) {
    struct Case {
        const char* name;
        std::optional<PinnedScope> pinned;
        std::function<void(VPNHomeModel&)> select;
        std::optional<std::optional<PinTarget>> backendCall;  // none: no call
        bool connects;
        std::optional<QString> toast;
    };
    Node full = serverOf("jp1", "JP");
    full.loadLevel = LoadLevel::Full;
    Node maintenance = serverOf("jp2", "JP");
    maintenance.loadLevel = LoadLevel::Maintenance;
    Node unavailable = serverOf("jp3", "JP");
    unavailable.available = false;
    const std::vector<Case> cases{
        {"auto while nothing is pinned", std::nullopt, [](VPNHomeModel& m) { m.nodeChoice().selectAuto(); },
         std::nullopt, false, std::nullopt},
        {"auto while a country is pinned", countryPin, [](VPNHomeModel& m) { m.nodeChoice().selectAuto(); },
         std::optional<PinTarget>{}, false, std::nullopt},
        {"country", std::nullopt, [](VPNHomeModel& m) { m.nodeChoice().selectCountry(countryOf("US")); },
         PinTarget{PinScope::Country, "US"}, false, std::nullopt},
        {"country without servers", std::nullopt,
         [](VPNHomeModel& m) { m.nodeChoice().selectCountry(countryOf("US", 0)); }, std::nullopt, false, std::nullopt},
        {"country in maintenance", std::nullopt,
         [](VPNHomeModel& m) { m.nodeChoice().selectCountry(countryOf("US", 3, LoadLevel::Maintenance)); },
         std::nullopt, false, std::nullopt},
        {"province connects afterwards", std::nullopt,
         [](VPNHomeModel& m) { m.nodeChoice().selectProvince(provinceOf("GD", "广东")); },
         PinTarget{PinScope::Province, "GD"}, true, std::nullopt},
        {"pinned province connects without a call", provincePin,
         [](VPNHomeModel& m) { m.nodeChoice().selectProvince(provinceOf("GD", "广东")); }, std::nullopt, true,
         std::nullopt},
        {"province in maintenance", std::nullopt,
         [](VPNHomeModel& m) { m.nodeChoice().selectProvince(provinceOf("GD", "广东", 2, LoadLevel::Maintenance)); },
         std::nullopt, false, std::nullopt},
        {"fastest province", std::nullopt, [](VPNHomeModel& m) { m.nodeChoice().selectFastestProvince(); },
         PinTarget{PinScope::Country, "CN"}, false, std::nullopt},
        {"recent place", std::nullopt,
         [](VPNHomeModel& m) {
             m.nodeChoice().selectRecent(RecentNodeEntry{"node", "jp1", "JP", "日本 · 东京 01"});
         },
         PinTarget{PinScope::Node, "jp1"}, false, std::nullopt},
        {"recent place without a target", std::nullopt,
         [](VPNHomeModel& m) {
             m.nodeChoice().selectRecent(RecentNodeEntry{"bogus", "x", "JP", "?"});
         },
         std::nullopt, false, std::nullopt},
        {"full server warns in its toast", std::nullopt, [full](VPNHomeModel& m) { m.nodeChoice().selectServer(full); },
         PinTarget{PinScope::Node, "jp1"}, false, QStringLiteral("已固定 东京 01，该线路繁忙，速度可能受影响")},
        {"server in maintenance", std::nullopt,
         [maintenance](VPNHomeModel& m) { m.nodeChoice().selectServer(maintenance); }, std::nullopt, false,
         std::nullopt},
        {"unavailable server", std::nullopt,
         [unavailable](VPNHomeModel& m) { m.nodeChoice().selectServer(unavailable); }, std::nullopt, false,
         std::nullopt},
        {"server list auto without a list", std::nullopt,
         [](VPNHomeModel& m) { m.nodeChoice().selectServerListAuto(); }, std::nullopt, false, std::nullopt},
        {"server list auto of a province", std::nullopt,
         [](VPNHomeModel& m) {
             m.nodeChoice().openServerList(provinceOf("GD", "广东"));
             m.nodeChoice().selectServerListAuto();
         },
         PinTarget{PinScope::Province, "GD"}, false,
         QStringLiteral("已固定 中国大陆 · 广东，自动选择延迟最低的服务器")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nodes.pins.clear();
        buildWith(c.pinned);
        nodes.profiles.push_back(tunnelProfile(nodeOf("gd1", "CN")));
        const int attempt = model->connection().attempt();
        c.select(*model);
        advance(1s);
        if (c.backendCall) {
            ASSERT_EQ(nodes.pins.size(), 1u);
            EXPECT_EQ(nodes.pins[0], *c.backendCall);
        } else {
            EXPECT_TRUE(nodes.pins.empty());
        }
        EXPECT_EQ(model->connection().attempt() > attempt, c.connects);
        EXPECT_EQ(state().toastMessage, c.toast);
        EXPECT_EQ(places().pinningId, std::nullopt);
        if (c.toast) EXPECT_EQ(places().serverList, std::nullopt);
        model.reset();
    }
}

TEST_F(VPNModelPinning, PinnedRegionOpensItsPlaceInsteadOfPinning) {
    buildWith(PinnedScope{PinScope::Node, "jp1", {}, {}});
    model->nodeChoice().selectCountry(countryOf("JP"));
    ASSERT_TRUE(places().serverList);
    EXPECT_EQ(places().serverList->countryCode, "JP");
    EXPECT_TRUE(nodes.pins.empty());

    buildWith(provincePin);
    model->nodeChoice().selectCountry(countryOf("CN", 1, std::nullopt, true));
    EXPECT_EQ(pages, std::vector<DesignFrame>{DesignFrame::M04});
    EXPECT_TRUE(nodes.pins.empty());
}

TEST_F(VPNModelPinning, Queries) {
    struct Case {
        const char* name;
        std::optional<PinnedScope> pinned;
        bool catalogHasNode;
        std::vector<std::pair<std::string, bool>> regions;
        std::vector<std::pair<PinTarget, bool>> current;
        std::optional<std::string> serverId;
        std::optional<std::string> serverCountry;
        std::vector<std::pair<ServerListTarget, bool>> autoPinned;
    };
    const ServerListTarget cnList{"CN", std::nullopt, "中国大陆"};
    const ServerListTarget gdList{"CN", "GD", "中国大陆 · 广东"};
    const std::vector<Case> cases{
        {"nothing", std::nullopt, true, {{"JP", false}}, {{{PinScope::Country, "JP"}, false}}, std::nullopt,
         std::nullopt, {{cnList, false}}},
        {"province", provincePin, true, {{"CN", true}, {"JP", false}},
         {{{PinScope::Province, "GD"}, true}, {{PinScope::Province, "SH"}, false}, {{PinScope::Country, "CN"}, false}},
         std::nullopt, std::nullopt, {{gdList, true}, {cnList, false}}},
        {"CN as a country", PinnedScope{PinScope::Country, {}, "CN", {}}, true, {{"CN", true}},
         {{{PinScope::Country, "CN"}, true}}, std::nullopt, std::nullopt, {{cnList, true}, {gdList, false}}},
        {"node in the catalogue", PinnedScope{PinScope::Node, "jp1", "US", {}}, true, {{"JP", true}, {"US", false}},
         {{{PinScope::Node, "jp1"}, true}, {{PinScope::Node, "jp2"}, false}}, "jp1", "JP", {}},
        {"node missing falls back to the pin's country", PinnedScope{PinScope::Node, "zz", "US", {}}, false,
         {{"US", true}, {"JP", false}}, {{{PinScope::Node, "zz"}, true}}, "zz", "US", {}},
        {"node without any country", PinnedScope{PinScope::Node, "zz", {}, {}}, false, {{"US", false}}, {}, "zz",
         std::nullopt, {}},
        {"unknown scope", PinnedScope{PinScope::Unknown, {}, "JP", {}}, true, {{"JP", false}},
         {{{PinScope::Unknown, "JP"}, false}}, std::nullopt, std::nullopt, {{cnList, false}}},
        {"missing field", PinnedScope{PinScope::Country, {}, {}, {}}, true, {{"JP", false}},
         {{{PinScope::Country, ""}, false}}, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buildWith(c.pinned);
        for (const auto& [code, expected] : c.regions)
            EXPECT_EQ(model->nodeChoice().isPinnedRegion(code), expected) << code;
        for (const auto& [target, expected] : c.current) EXPECT_EQ(model->nodeChoice().isCurrentPin(target), expected);
        EXPECT_EQ(model->nodeChoice().pinnedServerId(), c.serverId);
        EXPECT_EQ(model->nodeChoice().pinnedServerCountry(), c.serverCountry);
        for (const auto& [list, expected] : c.autoPinned)
            EXPECT_EQ(model->nodeChoice().isServerListAutoPinned(list), expected) << list.title.toStdString();
        model.reset();
    }
}

TEST_F(VPNModelPinning, WhileConnectedAskFirstThenDisconnectPinAndConnect) {
    buildWith(countryPin);
    bringUp();
    model->nodeChoice().selectAuto();
    ASSERT_TRUE(state().prompt);
    EXPECT_EQ(state().prompt->kind(), VPNPrompt::Kind::Reconnect);
    EXPECT_EQ(state().prompt->pending()->title, "自动极速");
    EXPECT_TRUE(nodes.pins.empty());
    EXPECT_EQ(state().phase, Phase::connected());

    nodes.pinDelay = 2s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("jp1")));
    model->connection().confirmReconnect();
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(tunnel.calls, std::vector<std::string>{"disconnect"});
    EXPECT_EQ(places().pinningId, QStringLiteral("auto"));
    // One pin at a time; the second selection is dropped, not queued.
    model->nodeChoice().selectCountry(countryOf("US"));
    advance(3s);
    EXPECT_EQ(nodes.pins, std::vector<std::optional<PinTarget>>{std::nullopt});
    EXPECT_EQ(places().pinningId, std::nullopt);
    EXPECT_EQ(model->nodeChoice().pinnedScope(), std::nullopt);
    EXPECT_NE(state().phase, Phase::idle());
}

TEST_F(VPNModelPinning, DeclinedReconnectKeepsEverything) {
    buildWith(std::nullopt);
    bringUp();
    model->nodeChoice().selectCountry(countryOf("US"));
    model->connection().dismissPrompt();
    model->connection().confirmReconnect();
    advance(1s);
    EXPECT_TRUE(nodes.pins.empty());
    EXPECT_EQ(state().phase, Phase::connected());
}

TEST_F(VPNModelPinning, FailedPinAfterConfirmationLeavesTheModelIdleWithItsToast) {
    struct Case {
        DomainError error;
        QString toast;
    };
    const std::vector<Case> cases{
        {DomainError::sessionChanged(), "固定失败，请稍后重试"},
        {DomainError::deviceIdentityUnavailable(), "暂时无法读取本机设备身份，请稍后重试"},
        {DomainError::business(3001, "请在手机上重试"), "请在电脑上重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        buildWith(std::nullopt);
        bringUp();
        nodes.pinFailure = c.error;
        const int loads = nodes.catalogLoads;
        const int profiles = account.calls;
        model->nodeChoice().selectCountry(countryOf("US"));
        model->connection().confirmReconnect();
        advance(1s);
        EXPECT_EQ(state().phase, Phase::idle());
        EXPECT_EQ(state().toastMessage, c.toast);
        EXPECT_EQ(places().pinningId, std::nullopt);
        EXPECT_EQ(nodes.catalogLoads, loads);  // the catalogue is not reloaded
        EXPECT_EQ(account.calls, profiles + 1);
        EXPECT_EQ(nodes.profiles.size(), 0u);
        nodes.pinFailure.reset();
        model.reset();
    }
}

TEST_F(VPNModelPinning, SelectionWhileDisconnectingIsIgnored) {
    buildWith(std::nullopt);
    bringUp();
    tunnel.disconnectDelay = 2s;
    auto done = begin(model->connection().disconnect("user"));
    ASSERT_EQ(state().phase, Phase::disconnecting());
    model->nodeChoice().selectCountry(countryOf("US"));
    EXPECT_EQ(state().prompt, std::nullopt);
    advance(3s);
    EXPECT_TRUE(nodes.pins.empty());
}

TEST_F(VPNModelPinning, ASignOutDuringAPinDropsItsResult) {
    buildWith(std::nullopt);
    nodes.pinDelay = 2s;
    model->nodeChoice().selectProvince(provinceOf("GD", "广东"));
    settle();
    EXPECT_EQ(places().pinningId, QStringLiteral("province:GD"));
    model->resetForSignOut(false);
    EXPECT_EQ(places().pinningId, std::nullopt);
    const int loads = nodes.catalogLoads;
    const int attempt = model->connection().attempt();
    advance(3s);
    EXPECT_EQ(nodes.catalogLoads, loads);
    EXPECT_EQ(model->connection().attempt(), attempt);
    EXPECT_EQ(places().catalog, std::nullopt);
}

TEST_F(VPNModelPinning, ServerListsAndNodeSelection) {
    buildWith(std::nullopt);
    model->nodeChoice().openServerList(countryOf("US"));
    EXPECT_EQ(places().serverList, std::nullopt);
    model->nodeChoice().openServerList(provinceOf("SH", "上海"));
    EXPECT_EQ(places().serverList, std::nullopt);
    model->nodeChoice().openServerList(provinceOf("GD", "广东"));
    EXPECT_EQ(places().serverList, (ServerListTarget{"CN", "GD", "中国大陆 · 广东"}));
    model->nodeChoice().closeServerList();
    EXPECT_EQ(places().serverList, std::nullopt);

    model->nodeChoice().openNodeSelection(std::nullopt);
    model->nodeChoice().openNodeSelection("US");
    EXPECT_EQ(places().serverList, std::nullopt);
    model->nodeChoice().openNodeSelection("JP");
    EXPECT_EQ(places().serverList, (ServerListTarget{"JP", std::nullopt, "日本"}));
    EXPECT_EQ(pages, (std::vector<DesignFrame>{DesignFrame::M03, DesignFrame::M03, DesignFrame::M03}));

    // The pinned server's problem: another server of its country.
    buildWith(PinnedScope{PinScope::Node, "jp1", {}, {}});
    model->connection().showIPProtection();
    model->connection().chooseOtherServer();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(places().serverList, (ServerListTarget{"JP", std::nullopt, "日本"}));
}

TEST_F(VPNModelPinning, AreasLoadKeepsWhatIsShown) {
    buildWith(std::nullopt);
    NodeAreas areas;
    areas.areas = {AreaSummary{AreaCode::North, "华北", {provinceOf("BJ", "北京")}},
                   AreaSummary{AreaCode::East, "华东", {provinceOf("SH", "上海")}}};
    nodes.areas.reset();
    runTask(model->nodeChoice().loadAreas());
    EXPECT_EQ(places().areasState, LoadState::failed("省份加载失败"));

    nodes.areas = areas;
    nodes.areasDelay = 1s;
    auto done = begin(model->nodeChoice().loadAreas());
    EXPECT_EQ(places().areasState, LoadState::loading());
    advance(2s);
    ASSERT_TRUE(*done);
    ASSERT_TRUE(places().areas);
    EXPECT_EQ(places().areas->areas.front().areaCode, AreaCode::East);

    nodes.areas.reset();
    done = begin(model->nodeChoice().loadAreas());
    EXPECT_EQ(places().areasState, LoadState::loaded());
    advance(2s);
    EXPECT_EQ(places().areasState, LoadState::loaded());
    EXPECT_EQ(places().areas->areas.size(), 2u);

    // A sign-out during a load: the old account's areas never arrive.
    nodes.areas = areas;
    model->resetForSignOut(false);
    done = begin(model->nodeChoice().loadAreas());
    model->resetForSignOut(false);
    advance(2s);
    EXPECT_EQ(places().areas, std::nullopt);
    EXPECT_EQ(places().areasState, LoadState::idle());
}

}  // namespace
}  // namespace qiv::test
