#include "DomainKit/Browser/BrowserTabs.h"
#include "DomainKit/Browser/BrowserTabsError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qiv {
namespace {

const Date t0 = dateFromUnixMilliseconds(1'700'000'000'000);

BrowserTab tab(std::string id, BrowserScope scope = BrowserScope::Normal) {
    return BrowserTab(std::move(id), scope, BrowserTabKind::Web, QUrl("https://example.com/"), "", false, 0, t0);
}

BrowserTab incognito(std::string id) {
    return tab(std::move(id), BrowserScope::Incognito);
}

std::vector<std::string> ids(const BrowserTabGroup& group) {
    std::vector<std::string> out;
    for (const BrowserTab& t : group.tabs()) out.push_back(t.id());
    return out;
}

// Normal tabs "A", "B", "C" with `active` active; no incognito tab.
BrowserTabs abc(const std::string& active = "A", int maxTabs = BrowserTabs::defaultMaxTabs) {
    return BrowserTabs(BrowserTabGroup(BrowserScope::Normal, {tab("A"), tab("B"), tab("C")}, active),
                       BrowserTabGroup(BrowserScope::Incognito, {}, std::nullopt), maxTabs);
}

BrowserTabsError thrown(const std::function<void()>& action) {
    try {
        action();
    } catch (const BrowserTabsError& error) {
        return error;
    }
    ADD_FAILURE() << "no BrowserTabsError";
    return BrowserTabsError::invalid("");
}

TEST(BrowserTab, TabRulesInTheirOrder) {
    struct Row {
        const char* name;
        std::string id;
        double scrollY;
        std::optional<QUrl> url;
        const char* message;  // nullptr: accepted
    };
    const Row rows[] = {
        {"empty id is checked first", "", -1, QUrl("file:///etc/passwd"), "标签 ID 不能为空。"},
        {"blank id is an id", "  ", 0, std::nullopt, nullptr},
        {"negative scroll", "a", -0.5, std::nullopt, "scrollY 不能为负。"},
        {"NaN scroll", "a", std::nan(""), QUrl("https://x.org"), "scrollY 不能为负。"},
        {"zero scroll", "a", 0, std::nullopt, nullptr},
        {"capital scheme", "a", 3, QUrl("HTTPS://example.com"), nullptr},
        {"http", "a", 3, QUrl("http://example.com"), nullptr},
        {"about:blank", "a", 0, QUrl("about:blank"), "浏览器标签只能承载 http(s) 地址。"},
        {"file", "a", 0, QUrl("file:///tmp/x"), "浏览器标签只能承载 http(s) 地址。"},
        {"no scheme", "a", 0, QUrl("example.com"), "浏览器标签只能承载 http(s) 地址。"},
    };
    for (const Row& row : rows) {
        for (BrowserTabKind kind : {BrowserTabKind::NewTab, BrowserTabKind::SearchResults, BrowserTabKind::Web}) {
            const auto make = [&] { BrowserTab(row.id, BrowserScope::Normal, kind, row.url, "", false, row.scrollY, t0); };
            if (row.message) {
                EXPECT_EQ(thrown(make), BrowserTabsError::invalid(row.message)) << row.name;
            } else {
                EXPECT_NO_THROW(make()) << row.name;
            }
        }
    }
}

TEST(BrowserTab, UpdatingKeepsAbsentFieldsAndChecksTheResult) {
    const BrowserTab original = tab("a");
    EXPECT_EQ(original.updating({}), original);

    const BrowserTab withoutURL = original.updating({.url = std::optional<QUrl>{}});
    EXPECT_EQ(withoutURL.url, std::nullopt);
    EXPECT_EQ(withoutURL.title, original.title);

    const BrowserTab changed = original.updating({.kind = BrowserTabKind::SearchResults, .title = "T", .scrollY = 4});
    EXPECT_EQ(changed.kind, BrowserTabKind::SearchResults);
    EXPECT_EQ(changed.title, "T");
    EXPECT_EQ(changed.scrollY, 4);
    EXPECT_EQ(changed.url, original.url);

    EXPECT_EQ(thrown([&] { (void)original.updating({.scrollY = std::nan("")}); }),
              BrowserTabsError::invalid("scrollY 不能为负。"));
    EXPECT_EQ(thrown([&] { (void)original.updating({.url = std::optional<QUrl>(QUrl("ftp://x.org"))}); }),
              BrowserTabsError::invalid("浏览器标签只能承载 http(s) 地址。"));
}

TEST(BrowserTabGroup, GroupRules) {
    using S = BrowserScope;
    struct Row {
        const char* name;
        std::function<void()> build;
        const char* message;
    };
    const Row rows[] = {
        {"foreign scope", [] { BrowserTabGroup(S::Normal, {tab("a"), incognito("b")}, "a"); },
         "标签范围必须与标签组一致。"},
        {"same id twice", [] { BrowserTabGroup(S::Normal, {tab("a"), tab("a")}, "a"); },
         "同一标签组内的标签 ID 必须唯一。"},
        {"active names no tab", [] { BrowserTabGroup(S::Normal, {tab("a")}, "b"); }, "活动标签必须存在于标签组。"},
        {"empty with active", [] { BrowserTabGroup(S::Incognito, {}, "a"); }, "活动标签必须存在于标签组。"},
        {"tabs without active", [] { BrowserTabGroup(S::Normal, {tab("a")}, std::nullopt); },
         "非空标签组必须有活动标签。"},
    };
    for (const Row& row : rows) EXPECT_EQ(thrown(row.build), BrowserTabsError::invalid(row.message)) << row.name;

    const BrowserTabGroup group(S::Normal, {tab("a"), tab("b")}, "b");
    EXPECT_EQ(group.activeTab(), tab("b"));
    EXPECT_EQ(group.index("b"), 1u);
    EXPECT_EQ(group.tab("z"), std::nullopt);
}

TEST(BrowserTabs, SetRules) {
    using S = BrowserScope;
    const BrowserTabGroup none(S::Incognito, {}, std::nullopt);
    std::vector<BrowserTab> thirtyOne;
    for (int i = 0; i < 31; ++i) thirtyOne.push_back(tab("n" + std::to_string(i)));
    struct Row {
        const char* name;
        std::function<void()> build;
        const char* message;
    };
    const Row rows[] = {
        {"limit 0", [&] { BrowserTabs(BrowserTabGroup(S::Normal, {tab("a")}, "a"), none, 0); }, "标签上限至少为 1。"},
        {"swapped", [&] { BrowserTabs(none, BrowserTabGroup(S::Normal, {tab("a")}, "a"), 30); },
         "普通与无痕标签组不得互换。"},
        {"empty normal", [&] { BrowserTabs(BrowserTabGroup(S::Normal, {}, std::nullopt), none, 30); },
         "普通标签组不能为空。"},
        {"31 under 30", [&] { BrowserTabs(BrowserTabGroup(S::Normal, thirtyOne, "n0"), none, 30); },
         "标签数量超过上限。"},
        {"too many incognito",
         [&] {
             BrowserTabs(BrowserTabGroup(S::Normal, {tab("a")}, "a"),
                         BrowserTabGroup(S::Incognito, {incognito("b"), incognito("c")}, "b"), 1);
         },
         "标签数量超过上限。"},
        {"id in both groups",
         [&] {
             BrowserTabs(BrowserTabGroup(S::Normal, {tab("a")}, "a"), BrowserTabGroup(S::Incognito, {incognito("a")}, "a"),
                         30);
         },
         "普通与无痕标签组之间的 ID 必须唯一。"},
        {"initial incognito", [] { BrowserTabs::initial(incognito("a")); }, "初始标签必须是普通标签。"},
    };
    for (const Row& row : rows) EXPECT_EQ(thrown(row.build), BrowserTabsError::invalid(row.message)) << row.name;

    const BrowserTabs initial = BrowserTabs::initial(tab("a"), 7);
    EXPECT_EQ(ids(initial.normal()), std::vector<std::string>{"a"});
    EXPECT_EQ(initial.normal().activeTabID(), "a");
    EXPECT_TRUE(initial.incognito().tabs().empty());
    EXPECT_EQ(initial.incognito().activeTabID(), std::nullopt);
    EXPECT_EQ(initial.maxTabs(), 7);
    EXPECT_EQ(BrowserTabs::initial(tab("a")).maxTabs(), 30);
}

TEST(BrowserTabs, AddTabPutsTabsOpenedFromOneOpenerRightOfItNewestFirst) {
    const auto afterD = abc("B").addTab(tab("D"), "A");
    const auto afterE = afterD.tabs.addTab(tab("E"), "A");
    EXPECT_EQ(ids(afterE.tabs.normal()), (std::vector<std::string>{"A", "E", "D", "B", "C"}));
    EXPECT_EQ(afterE.tabs.normal().activeTabID(), "E");
    EXPECT_FALSE(afterE.startsIncognitoSession);

    const auto appended = abc().addTab(tab("F"));
    EXPECT_EQ(ids(appended.tabs.normal()), (std::vector<std::string>{"A", "B", "C", "F"}));
}

TEST(BrowserTabs, AddTabIncognitoSessionAndOtherGroupUntouched) {
    const auto first = abc("B").addTab(incognito("x"));
    EXPECT_TRUE(first.startsIncognitoSession);
    EXPECT_FALSE(first.endsIncognitoSession);
    EXPECT_EQ(first.tabs.incognito().activeTabID(), "x");
    EXPECT_EQ(first.tabs.normal().activeTabID(), "B");

    const auto second = first.tabs.addTab(incognito("y"), "x");
    EXPECT_FALSE(second.startsIncognitoSession);
    EXPECT_FALSE(second.endsIncognitoSession);

    EXPECT_EQ(thrown([&] { (void)first.tabs.addTab(incognito("z"), "A"); }),
              BrowserTabsError::invalid("新标签只能插入同一范围的来源标签之后。"));
    EXPECT_EQ(thrown([&] { (void)first.tabs.addTab(tab("x")); }), BrowserTabsError::duplicateID("x"));
    EXPECT_EQ(thrown([&] { (void)first.tabs.addTab(incognito("A")); }), BrowserTabsError::duplicateID("A"));
}

TEST(BrowserTabs, TheLimitHoldsPerGroup) {
    std::vector<BrowserTab> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back(tab("n" + std::to_string(i)));
    const BrowserTabs full(BrowserTabGroup(BrowserScope::Normal, thirty, "n0"),
                           BrowserTabGroup(BrowserScope::Incognito, {}, std::nullopt), 30);
    EXPECT_EQ(thrown([&] { (void)full.addTab(tab("extra")); }),
              BrowserTabsError::limitExceeded(BrowserScope::Normal, 30));
    // The limit is checked before the id.
    EXPECT_EQ(thrown([&] { (void)full.addTab(tab("n1")); }), BrowserTabsError::limitExceeded(BrowserScope::Normal, 30));
    EXPECT_NO_THROW((void)full.addTab(incognito("i")));
}

TEST(BrowserTabs, SelectStampsOnlyTheSelectedTab) {
    const Date later = t0 + std::chrono::minutes(5);
    const auto selected = abc("A").selectTab("C", later);
    EXPECT_EQ(selected.tabs.normal().activeTabID(), "C");
    EXPECT_EQ(selected.tabs.tab("C")->lastAccessAt, later);
    EXPECT_EQ(selected.tabs.tab("A")->lastAccessAt, t0);
    // Selecting the active tab still stamps it.
    EXPECT_EQ(abc("A").selectTab("A", later).tabs.tab("A")->lastAccessAt, later);
}

TEST(BrowserTabs, UpdateReplacesInPlace) {
    BrowserTab changed = tab("B");
    changed.title = "new";
    const auto updated = abc("C").updateTab(changed);
    EXPECT_EQ(ids(updated.tabs.normal()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(updated.tabs.tab("B")->title, "new");
    EXPECT_EQ(updated.tabs.normal().activeTabID(), "C");

    const auto withIncognito = abc().addTab(incognito("x")).tabs;
    EXPECT_EQ(thrown([&] { (void)withIncognito.updateTab(tab("x")); }), BrowserTabsError::invalid("标签范围不可变更。"));
}

TEST(BrowserTabs, MoveClampsTheIndexAndKeepsTheActiveTab) {
    const struct {
        int to;
        std::vector<std::string> order;
    } rows[] = {
        {-3, {"C", "A", "B"}}, {0, {"C", "A", "B"}}, {1, {"A", "C", "B"}}, {2, {"A", "B", "C"}}, {99, {"A", "B", "C"}},
    };
    for (const auto& row : rows) {
        const auto moved = abc("B").moveTab("C", row.to);
        EXPECT_EQ(ids(moved.tabs.normal()), row.order) << row.to;
        EXPECT_EQ(moved.tabs.normal().activeTabID(), "B");
    }
    EXPECT_EQ(ids(abc().moveTab("A", 99).tabs.normal()), (std::vector<std::string>{"B", "C", "A"}));
}

TEST(BrowserTabs, ClosingPassesTheFocusRight) {
    const struct {
        const char* active;
        const char* closed;
        const char* expected;
    } rows[] = {
        {"B", "B", "C"},
        {"C", "C", "B"},
        {"B", "A", "B"},
        {"A", "C", "A"},
    };
    for (const auto& row : rows) {
        const auto closed = abc(row.active).closeTab(row.closed, tab("unused"));
        EXPECT_EQ(closed.tabs.normal().activeTabID(), row.expected) << row.active << " " << row.closed;
        EXPECT_FALSE(closed.tabs.normal().index("unused"));
        EXPECT_FALSE(closed.endsIncognitoSession);
    }
}

TEST(BrowserTabs, ClosingTheLastNormalTabNeedsANormalReplacement) {
    const BrowserTabs single = BrowserTabs::initial(tab("a")).addTab(incognito("x")).tabs;
    const auto mustReplace = BrowserTabsError::invalid("关闭最后一个普通标签时必须新建普通标签。");
    EXPECT_EQ(thrown([&] { (void)single.closeTab("a"); }), mustReplace);
    EXPECT_EQ(thrown([&] { (void)single.closeTab("a", incognito("n")); }), mustReplace);
    EXPECT_EQ(thrown([&] { (void)single.closeTab("a", tab("a")); }), BrowserTabsError::duplicateID("a"));
    EXPECT_EQ(thrown([&] { (void)single.closeTab("a", tab("x")); }), BrowserTabsError::duplicateID("x"));

    const auto replaced = single.closeTab("a", tab("n"));
    EXPECT_EQ(ids(replaced.tabs.normal()), std::vector<std::string>{"n"});
    EXPECT_EQ(replaced.tabs.normal().activeTabID(), "n");
    EXPECT_EQ(replaced.tabs.incognito(), single.incognito());
    EXPECT_FALSE(replaced.startsIncognitoSession);
    EXPECT_FALSE(replaced.endsIncognitoSession);
}

TEST(BrowserTabs, ClosingTheLastIncognitoTabEndsTheSession) {
    const BrowserTabs two = abc().addTab(incognito("x")).tabs.addTab(incognito("y")).tabs;
    const auto first = two.closeTab("y");
    EXPECT_FALSE(first.endsIncognitoSession);
    EXPECT_EQ(first.tabs.incognito().activeTabID(), "x");
    const auto last = first.tabs.closeTab("x");
    EXPECT_TRUE(last.endsIncognitoSession);
    EXPECT_FALSE(last.startsIncognitoSession);
    EXPECT_TRUE(last.tabs.incognito().tabs().empty());
    EXPECT_EQ(last.tabs.incognito().activeTabID(), std::nullopt);
    EXPECT_EQ(last.tabs.normal(), two.normal());
}

TEST(BrowserTabs, UnknownIdsAreNotFoundAndNothingChanges) {
    const BrowserTabs tabs = abc();
    const BrowserTabsError notFound = BrowserTabsError::tabNotFound("zz");
    EXPECT_EQ(thrown([&] { (void)tabs.selectTab("zz", t0); }), notFound);
    EXPECT_EQ(thrown([&] { (void)tabs.updateTab(tab("zz")); }), notFound);
    EXPECT_EQ(thrown([&] { (void)tabs.moveTab("zz", 0); }), notFound);
    EXPECT_EQ(thrown([&] { (void)tabs.closeTab("zz", tab("n")); }), notFound);
    EXPECT_EQ(tabs, abc());
}

TEST(BrowserScopeAndKind, WordsAndFlags) {
    EXPECT_EQ(toWire(BrowserScope::Normal), "normal");
    EXPECT_EQ(fromWire<BrowserScope>("incognito"), BrowserScope::Incognito);
    EXPECT_EQ(fromWire<BrowserScope>("Normal"), std::nullopt);
    EXPECT_TRUE(permitsTelemetry(BrowserScope::Normal));
    EXPECT_FALSE(permitsPersistentStorage(BrowserScope::Incognito));
    EXPECT_EQ(toWire(BrowserTabKind::SearchResults), "searchResults");
    EXPECT_EQ(fromWire<BrowserTabKind>("newTab"), BrowserTabKind::NewTab);
    EXPECT_EQ(fromWire<BrowserTabKind>("newtab"), std::nullopt);
}

}  // namespace
}  // namespace qiv
