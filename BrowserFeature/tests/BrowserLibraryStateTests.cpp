#include "BrowserFeature/Library/BrowserLibraryState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv {
namespace {

const Date kNow = dateFromUnixMilliseconds(1'740'816'930'000);

QUrl browserLibraryStateUrl(const std::string& text) {
    return QUrl(QString::fromStdString(text));
}

Date ago(std::chrono::seconds s) {
    return kNow - s;
}

std::vector<std::string> historyURLs(const BrowserLibraryState& state) {
    std::vector<std::string> out;
    for (const auto& e : state.history()) out.push_back(e.url.toString().toStdString());
    return out;
}

std::vector<std::string> browserLibraryStateQueries(const BrowserLibraryState& state) {
    std::vector<std::string> out;
    for (const auto& e : state.recentSearches()) out.push_back(e.query);
    return out;
}

std::vector<std::string> shortcutURLs(const std::vector<BrowserShortcut>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.url.toString().toStdString());
    return out;
}

TEST(BrowserLibraryStateTests, VisitsAcceptOnlyWebAddresses) {
    for (const char* rejected : {"qiv://downloads", "file:///tmp/a.html", "https://user@a.example/", "ftp://a.example/",
                                 "https:///path"}) {
        BrowserLibraryState state;
        state.recordVisit(browserLibraryStateUrl(rejected), "t", kNow);
        EXPECT_TRUE(state.history().empty()) << rejected;
    }
    BrowserLibraryState state;
    state.recordVisit(browserLibraryStateUrl("https://a.example/"), "t", kNow);
    EXPECT_EQ(state.history().size(), 1u);
}

TEST(BrowserLibraryStateTests, RevisitMovesToFrontAndKeepsAKnownTitle) {
    BrowserLibraryState state;
    state.recordVisit(browserLibraryStateUrl("https://a.example/"), "A", ago(std::chrono::seconds(20)));
    state.recordVisit(browserLibraryStateUrl("https://b.example/"), "B", ago(std::chrono::seconds(10)));
    // Earlier than the front entry, and still put at the front.
    state.recordVisit(browserLibraryStateUrl("https://a.example/"), " \u200F ", ago(std::chrono::seconds(30)));
    EXPECT_EQ(historyURLs(state), (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
    EXPECT_EQ(state.history()[0].title, "A");
    EXPECT_EQ(state.history()[0].visitedAt, ago(std::chrono::seconds(30)));
}

TEST(BrowserLibraryStateTests, TitlesAreCleanedAndCut) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"\t Hello\n\n  world\u3000 ", "Hello world"},
        {"\u200F \u200F", ""},
        {std::string(300, 'x'), std::string(200, 'x')},
        {"a\u202Eb\x01" "c", "abc"},
    };
    for (const Case& c : cases) {
        BrowserLibraryState state;
        state.recordVisit(browserLibraryStateUrl("https://a.example/"), c.in, kNow);
        EXPECT_EQ(state.history()[0].title, c.out) << c.in;
    }
}

TEST(BrowserLibraryStateTests, VisitPrunesByAgeAndLimit) {
    std::vector<BrowserHistoryEntry> entries;
    entries.push_back({browserLibraryStateUrl("https://cut.example/"), "", kNow - BrowserLibraryState::historyMaxAge});
    entries.push_back({browserLibraryStateUrl("https://old.example/"), "",
                       kNow - BrowserLibraryState::historyMaxAge - std::chrono::seconds(1)});
    BrowserLibraryState state(BrowserLibrarySnapshot(entries, {}, {}, {}, {}));
    EXPECT_EQ(state.history().size(), 2u);  // no time given: not pruned
    state.recordVisit(browserLibraryStateUrl("https://new.example/"), "", kNow);
    EXPECT_EQ(historyURLs(state), (std::vector<std::string>{"https://new.example/", "https://cut.example/"}));

    std::vector<BrowserHistoryEntry> many;
    for (int i = 0; i < 5001; ++i) {
        many.push_back({browserLibraryStateUrl("https://e" + std::to_string(i) + ".example/"), "",
                        kNow - std::chrono::seconds(i)});
    }
    BrowserLibraryState full(BrowserLibrarySnapshot(many, {}, {}, {}, {}), kNow);
    EXPECT_EQ(full.history().size(), 5000u);
    EXPECT_EQ(full.history().back().url, browserLibraryStateUrl("https://e4999.example/"));
}

TEST(BrowserLibraryStateTests, UpdateTitleOnlyWithAText) {
    BrowserLibraryState state;
    state.recordVisit(browserLibraryStateUrl("https://a.example/"), "A", kNow);
    const BrowserLibraryState before = state;
    state.updateTitle("  ", browserLibraryStateUrl("https://a.example/"));
    state.updateTitle("X", browserLibraryStateUrl("https://other.example/"));
    EXPECT_EQ(state, before);
    state.updateTitle(" New ", browserLibraryStateUrl("https://a.example/"));
    EXPECT_EQ(state.history()[0].title, "New");
}

TEST(BrowserLibraryStateTests, QueryNormalization) {
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    const std::vector<Case> cases = {
        {"  two   words ", "two words"},
        {std::string(128, 'q'), std::string(128, 'q')},
        {std::string(129, 'q'), std::nullopt},
        {"a\u202Eb", std::nullopt},
        {"a\x1b" "b", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"a\u200Fb", "a\u200Fb"},
        {"Case", "Case"},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowserLibraryState::normalizedQuery(c.in), c.out) << c.in;
}

TEST(BrowserLibraryStateTests, SearchesMergeByCanonicalTextButNotByCase) {
    BrowserLibraryState state;
    EXPECT_EQ(state.recordSearch(" two  words", kNow), "two words");
    state.recordSearch("two words ", kNow + std::chrono::seconds(1));
    state.recordSearch("Two words", kNow + std::chrono::seconds(2));
    // "é" precomposed and decomposed are one query.
    state.recordSearch("caf\u00E9", kNow + std::chrono::seconds(3));
    state.recordSearch("cafe\u0301", kNow + std::chrono::seconds(4));
    ASSERT_EQ(state.recentSearches().size(), 3u);
    EXPECT_EQ(state.recentSearches()[0].count, 2);
    EXPECT_EQ(state.recentSearches()[1].query, "Two words");
    EXPECT_EQ(state.recentSearches()[2].count, 2);
    EXPECT_FALSE(state.recordSearch("\u202E", kNow));

    state.removeRecentSearch("Two  words");
    EXPECT_EQ(state.recentSearches().size(), 3u);
    state.removeRecentSearch("Two words");
    EXPECT_EQ(state.recentSearches().size(), 2u);
}

TEST(BrowserLibraryStateTests, SearchLimitAndDisplayLimit) {
    BrowserLibraryState state;
    for (int i = 0; i < 201; ++i) state.recordSearch("q" + std::to_string(i), kNow + std::chrono::seconds(i));
    EXPECT_EQ(state.recentSearches().size(), 200u);
    EXPECT_EQ(state.recentSearches().front().query, "q200");
    EXPECT_EQ(state.recentSearches().back().query, "q1");
    EXPECT_EQ(state.displayedRecentSearches().size(), 10u);
}

TEST(BrowserLibraryStateTests, ClearingAndCountingSinceADate) {
    BrowserLibraryState state;
    state.recordVisit(browserLibraryStateUrl("https://old.example/"), "", ago(std::chrono::seconds(61 * 60)));
    state.recordVisit(browserLibraryStateUrl("https://new.example/"), "", ago(std::chrono::seconds(59 * 60)));
    state.recordSearch("old", ago(std::chrono::seconds(7200)));
    state.recordSearch("new", ago(std::chrono::seconds(10)));
    const Date since = ago(std::chrono::seconds(3600));
    EXPECT_EQ(state.historyCount(since), 1u);
    EXPECT_EQ(state.recentSearchCount(since), 1u);
    EXPECT_EQ(state.historyCount(std::nullopt), 2u);
    state.clearHistory(since);
    state.clearRecentSearches(since);
    EXPECT_EQ(historyURLs(state), std::vector<std::string>{"https://old.example/"});
    EXPECT_EQ(browserLibraryStateQueries(state), std::vector<std::string>{"old"});
    state.clearHistory(std::nullopt);
    state.clearRecentSearches(std::nullopt);
    EXPECT_TRUE(state.history().empty());
    EXPECT_TRUE(state.recentSearches().empty());
}

TEST(BrowserLibraryStateTests, BookmarkRules) {
    BrowserLibraryState state;
    EXPECT_TRUE(state.toggleBookmark(browserLibraryStateUrl("https://a.example/"), "A", kNow));
    EXPECT_FALSE(state.toggleBookmark(browserLibraryStateUrl("https://a.example/"), "A", kNow));
    EXPECT_TRUE(state.bookmarks().empty());
    EXPECT_FALSE(state.toggleBookmark(browserLibraryStateUrl("ftp://a.example/"), "A", kNow));
    EXPECT_THROW(state.addBookmark(browserLibraryStateUrl("ftp://a.example/"), "A", kNow), BrowserLibraryError);

    EXPECT_TRUE(state.addBookmark(browserLibraryStateUrl("https://a.example/"), "A", kNow));
    EXPECT_TRUE(state.addBookmark(browserLibraryStateUrl("https://b.example/"), "B", kNow));
    EXPECT_FALSE(state.addBookmark(browserLibraryStateUrl("https://a.example/"), " ", kNow));
    EXPECT_EQ(state.bookmarks()[1].title, "A");
    EXPECT_FALSE(state.addBookmark(browserLibraryStateUrl("https://a.example/"), "A2", kNow));
    EXPECT_EQ(state.bookmarks()[1].title, "A2");

    try {
        state.updateBookmark(browserLibraryStateUrl("https://a.example/"), "x",
                             browserLibraryStateUrl("https://b.example/"));
        ADD_FAILURE();
    } catch (const BrowserLibraryError& error) {
        EXPECT_EQ(error, BrowserLibraryError::duplicateBookmark());
    }
    state.updateBookmark(browserLibraryStateUrl("https://a.example/"), "",
                         browserLibraryStateUrl("https://a.example/"));
    EXPECT_EQ(state.bookmarks()[1].title, "");
    EXPECT_EQ(state.bookmarks()[1].createdAt, kNow);
    // No bookmark has the current address: nothing, not even the invalid-URL error.
    EXPECT_NO_THROW(
        state.updateBookmark(browserLibraryStateUrl("https://none.example/"), "x", browserLibraryStateUrl("ftp://x")));
    EXPECT_THROW(
        state.updateBookmark(browserLibraryStateUrl("https://a.example/"), "x", browserLibraryStateUrl("ftp://x")),
        BrowserLibraryError);
}

TEST(BrowserLibraryStateTests, BookmarkLimit) {
    std::vector<BrowserBookmark> marks;
    for (int i = 0; i < 2000; ++i)
        marks.push_back({browserLibraryStateUrl("https://b" + std::to_string(i) + ".example/"), "", kNow});
    BrowserLibraryState state(BrowserLibrarySnapshot({}, marks, {}, {}, {}));
    EXPECT_EQ(state.bookmarks().size(), 2000u);
    for (int add = 0; add < 2; ++add) {
        try {
            add ? state.addBookmark(browserLibraryStateUrl("https://new.example/"), "", kNow)
                : state.toggleBookmark(browserLibraryStateUrl("https://new.example/"), "", kNow);
            ADD_FAILURE();
        } catch (const BrowserLibraryError& error) {
            EXPECT_EQ(error, BrowserLibraryError::bookmarkLimitReached(2000));
        }
    }
    EXPECT_FALSE(state.addBookmark(browserLibraryStateUrl("https://b5.example/"), "T", kNow));
    EXPECT_FALSE(state.toggleBookmark(browserLibraryStateUrl("https://b5.example/"), "", kNow));
    EXPECT_EQ(state.bookmarks().size(), 1999u);
}

TEST(BrowserLibraryStateTests, IncognitoSourceKeepsOnlyBookmarksAndShortcuts) {
    BrowserLibraryState state;
    state.recordVisit(browserLibraryStateUrl("https://a.example/"), "", kNow);
    state.recordSearch("q", kNow);
    state.toggleBookmark(browserLibraryStateUrl("https://a.example/"), "", kNow);
    state.addShortcut("s", browserLibraryStateUrl("https://s.example/"), {});
    const auto source = state.incognitoSuggestionSource();
    EXPECT_TRUE(source.history().empty());
    EXPECT_TRUE(source.recentSearches().empty());
    EXPECT_EQ(source.bookmarks(), state.bookmarks());
    EXPECT_EQ(source.snapshot().userShortcuts, state.snapshot().userShortcuts);
}

// Shortcuts: each row runs steps on a fresh state over the same defaults and
// checks the visible list, or the error of the last step.
TEST(BrowserLibraryStateTests, ShortcutTable) {
    const std::vector<BrowserShortcut> defaults = {{"Alpha", browserLibraryStateUrl("https://alpha.example/")},
                                                   {"Beta", browserLibraryStateUrl("https://beta.example/")}};
    using Step = std::function<void(BrowserLibraryState&)>;
    const auto add = [&](std::string title, std::string u) {
        return Step(
            [=, &defaults](BrowserLibraryState& s) { s.addShortcut(title, browserLibraryStateUrl(u), defaults); });
    };
    const auto update = [&](std::string cur, std::string title, std::string u) {
        return Step([=, &defaults](BrowserLibraryState& s) {
            s.updateShortcut(browserLibraryStateUrl(cur), title, browserLibraryStateUrl(u), defaults);
        });
    };
    const auto remove = [&](std::string u) {
        return Step([=, &defaults](BrowserLibraryState& s) { s.removeShortcut(browserLibraryStateUrl(u), defaults); });
    };
    std::vector<Step> tenUsers;
    for (int i = 0; i < 10; ++i) tenUsers.push_back(add("u", "https://u" + std::to_string(i) + ".example/"));
    const auto withTen = [&](std::vector<Step> more) {
        std::vector<Step> steps = tenUsers;
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> visible;  // checked when no error
        std::optional<BrowserLibraryError> error;
        std::string lastTitle = "";
    };
    const std::vector<Case> cases = {
        {"defaults only", {}, {"https://alpha.example/", "https://beta.example/"}, {}},
        {"remove hides default", {remove("https://alpha.example/")}, {"https://beta.example/"}, {}},
        {"re-add with own title shows default",
         {remove("https://alpha.example/"), add("Alpha", "https://alpha.example/")},
         {"https://alpha.example/", "https://beta.example/"}, {}},
        {"re-add with other title is a user shortcut",
         {remove("https://alpha.example/"), add("Mine", "https://alpha.example/")},
         {"https://beta.example/", "https://alpha.example/"}, {}, "Mine"},
        {"empty title is host without www", {add(" ", "https://WWW.Site.example:8443/x")},
         {"https://alpha.example/", "https://beta.example/", "https://www.site.example:8443/x"}, {},
         "site.example:8443"},
        {"retitle at the limit", withTen({add("again", "https://u3.example/")}), {}, {}},
        {"eleventh refused", withTen({add("x", "https://x.example/")}), {},
         BrowserLibraryError::shortcutLimitReached(10)},
        {"editing a default at the limit refused", withTen({update("https://alpha.example/", "x", "https://x.example/")}),
         {}, BrowserLibraryError::shortcutLimitReached(10)},
        {"editing a user shortcut at the limit", withTen({update("https://u0.example/", "x", "https://x.example/")}), {},
         {}},
        {"edit to another visible address", {add("m", "https://m.example/"), update("https://m.example/", "x", "https://beta.example/")},
         {}, BrowserLibraryError::duplicateBookmark()},
        {"edit to a hidden default's address",
         {remove("https://beta.example/"), add("m", "https://m.example/"),
          update("https://m.example/", "x", "https://beta.example/")},
         {"https://alpha.example/", "https://beta.example/"}, {}, "x"},
        {"editing a default moves it to the end",
         {update("https://alpha.example/", "A2", "https://alpha2.example/")},
         {"https://beta.example/", "https://alpha2.example/"}, {}, "A2"},
        {"invalid address first", {update("https://none.example/", "x", "ftp://x.example/")}, {},
         BrowserLibraryError::invalidURL()},
        {"edit of an unknown address changes nothing", {update("https://none.example/", "x", "https://x.example/")},
         {"https://alpha.example/", "https://beta.example/"}, {}},
        {"remove user and default of one address",
         {add("Mine", "https://alpha.example/"), remove("https://alpha.example/"), remove("https://alpha.example/")},
         {"https://beta.example/"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserLibraryState state;
        std::optional<BrowserLibraryError> error;
        for (const Step& step : c.steps) {
            try {
                step(state);
            } catch (const BrowserLibraryError& e) {
                error = e;
            }
        }
        EXPECT_EQ(error, c.error);
        if (c.error) continue;
        const auto visible = state.shortcuts(defaults);
        if (!c.visible.empty() || c.steps.empty()) EXPECT_EQ(shortcutURLs(visible), c.visible);
        if (!c.lastTitle.empty()) EXPECT_EQ(visible.back().title, c.lastTitle);
    }
}

TEST(BrowserLibraryStateTests, SanitizingTable) {
    const auto at = [](int s) { return kNow + std::chrono::seconds(s); };
    BrowserLibrarySnapshot stored;
    stored.version = 7;
    stored.history = {{browserLibraryStateUrl("https://a.example/"), "old", at(1)},
                      {browserLibraryStateUrl("https://a.example/"), "new", at(3)},
                      {browserLibraryStateUrl("https://a.example/"), "mid", at(2)},
                      {browserLibraryStateUrl("https://tie.example/"), "first", at(0)},
                      {browserLibraryStateUrl("https://tie.example/"), "second", at(0)},
                      {browserLibraryStateUrl("ftp://f.example/"), "", at(5)},
                      {browserLibraryStateUrl("https://u:p@c.example/"), "", at(5)},
                      {browserLibraryStateUrl("https://b.example/"), "\ttwo\n words ", at(4)}};
    stored.bookmarks = {{browserLibraryStateUrl("https://a.example/"), "", at(1)},
                        {browserLibraryStateUrl("https://b.example/"), "", at(2)}};
    stored.recentSearches = {{"two  words", at(1), 5}, {" two words", at(2), 0}, {std::string(129, 'q'), at(3), 1}};
    for (int i = 0; i < 12; ++i) {
        stored.userShortcuts.push_back({"s", browserLibraryStateUrl("https://s" + std::to_string(i) + ".example/")});
        if (i == 1) stored.userShortcuts.push_back({"dup", browserLibraryStateUrl("https://s0.example/")});
    }
    stored.removedDefaultShortcuts = {
        browserLibraryStateUrl("https://z.example/"), browserLibraryStateUrl("https://a.example/"),
        browserLibraryStateUrl("https://z.example/"), browserLibraryStateUrl("file:///x")};

    const BrowserLibrarySnapshot clean = BrowserLibraryState::sanitized(stored);
    EXPECT_EQ(clean.version, 1);
    ASSERT_EQ(clean.history.size(), 3u);
    EXPECT_EQ(clean.history[0].title, "two words");
    EXPECT_EQ(clean.history[1].title, "new");
    EXPECT_EQ(clean.history[2].title, "first");
    EXPECT_EQ(clean.bookmarks[0].url, browserLibraryStateUrl("https://b.example/"));
    ASSERT_EQ(clean.recentSearches.size(), 1u);
    EXPECT_EQ(clean.recentSearches[0].query, "two words");
    EXPECT_EQ(clean.recentSearches[0].lastAt, at(2));
    EXPECT_EQ(clean.recentSearches[0].count, 1);
    ASSERT_EQ(clean.userShortcuts.size(), 10u);
    EXPECT_EQ(clean.userShortcuts[9].url, browserLibraryStateUrl("https://s9.example/"));
    EXPECT_EQ(clean.removedDefaultShortcuts, (std::vector<QUrl>{browserLibraryStateUrl("https://a.example/"),
                                                                browserLibraryStateUrl("https://z.example/")}));
}

TEST(BrowserLibraryStateTests, CanonicallyEquivalentTitlesAreEqual) {
    const BrowserHistoryEntry composed{browserLibraryStateUrl("https://a.example/"), "caf\u00E9", kNow};
    const BrowserHistoryEntry decomposed{browserLibraryStateUrl("https://a.example/"), "cafe\u0301", kNow};
    const BrowserHistoryEntry upper{browserLibraryStateUrl("https://a.example/"), "CAF\u00C9", kNow};
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(composed, upper);
}

}  // namespace
}  // namespace qiv
