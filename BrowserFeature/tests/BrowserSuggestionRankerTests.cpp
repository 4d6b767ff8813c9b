#include "BrowserFeature/Search/BrowserSuggestionRanker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv {
namespace {

using BrowserSuggestionRankerKind = BrowserSuggestionKind;

const Date kBrowserSuggestionRankerNow = dateFromUnixMilliseconds(1'740'816'930'000);

QUrl browserSuggestionRankerUrl(const std::string& text) {
    return QUrl(QString::fromStdString(text));
}

Date hoursAgo(int hours) {
    return kBrowserSuggestionRankerNow - std::chrono::hours(hours);
}

// Newest first in every list, as the library keeps them.
BrowserLibraryState fixtureLibrary() {
    BrowserLibrarySnapshot snapshot;
    snapshot.history = {
        {browserSuggestionRankerUrl("https://www.example.com/docs"), "Example Docs", hoursAgo(1)},
        {browserSuggestionRankerUrl("https://news.site.org/world"), "World news", hoursAgo(2)},
        {browserSuggestionRankerUrl("http://localhost:8080/admin"), "", hoursAgo(3)},
        {browserSuggestionRankerUrl("https://example.com/blog"), "Blog of example", hoursAgo(4)},
        {browserSuggestionRankerUrl("https://shop.test/rust-mugs"), "Mugs", hoursAgo(5)},
    };
    snapshot.bookmarks = {
        {browserSuggestionRankerUrl("https://rust.dev/"), "Rust book", hoursAgo(10)},
        {browserSuggestionRankerUrl("https://news.site.org/world"), "World news saved", hoursAgo(11)},
        {browserSuggestionRankerUrl("https://docs.example.com/api"), "API reference", hoursAgo(12)},
        {browserSuggestionRankerUrl("http://localhost:8080/admin"), "Admin panel", hoursAgo(13)},
    };
    // "trust fund" holds "rust" but does not start with it.
    const std::vector<std::string> queries = {
        "rust book",   "Rust async",  "python tips", "trust fund", "rust lifetimes",
        "rust traits", "rust macros", "weather",     "w1",         "w2",
        "w3",          "w4"};
    for (std::size_t i = 0; i < queries.size(); ++i) {
        snapshot.recentSearches.push_back({queries[i], hoursAgo(static_cast<int>(i) + 1), 1});
    }
    BrowserLibraryState state(snapshot);
    EXPECT_EQ(state.recentSearches().size(), queries.size()) << "the fixture must survive sanitizing";
    EXPECT_EQ(state.history().size(), 5u);
    return state;
}

std::vector<std::string> browserSuggestionRankerIds(const std::vector<BrowserSuggestion>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id());
    return out;
}

std::vector<BrowserSuggestion> rank(std::string_view text, const BrowserLibraryState& library) {
    return BrowserSuggestionRanker::suggestions(text, library, ResolveBrowserInputUseCase{});
}

struct RankCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
};

TEST(BrowserSuggestionRankerTests, RowsTable) {
    const auto library = fixtureLibrary();
    const std::vector<std::string> tenRecent = {
        "recentSearch:rust book:",   "recentSearch:Rust async:",     "recentSearch:python tips:",
        "recentSearch:trust fund:",  "recentSearch:rust lifetimes:", "recentSearch:rust traits:",
        "recentSearch:rust macros:", "recentSearch:weather:",        "recentSearch:w1:",
        "recentSearch:w2:"};
    const std::vector<RankCase> cases = {
        {"empty field lists ten recent searches", "", tenRecent},
        {"white space is an empty field", " \t\n ", tenRecent},
        // Five recent searches start with "rust": the search row leaves room for three.
        {"site root, search, three recent, one page",
         "rust",
         {"address:rust.dev:Rust book", "search:rust:", "recentSearch:rust book:", "recentSearch:Rust async:",
          "recentSearch:rust lifetimes:", "history:Mugs:shop.test/rust-mugs"}},
        {"typed address lists no search row and skips itself",
         "example.com",
         {"address:example.com:", "history:Example Docs:example.com/docs", "history:Blog of example:example.com/blog"}},
        {"prefix of a remembered host without www",
         "exa",
         {"address:example.com:", "search:exa:", "history:Example Docs:example.com/docs",
          "history:Blog of example:example.com/blog"}},
        {"a page in history and bookmarks is listed once, as history",
         "news",
         {"address:news.site.org:", "search:news:", "history:World news:news.site.org/world"}},
        {"a host with its port; an untitled page shows its address",
         "local",
         {"address:localhost:8080:", "search:local:", "history:localhost:8080/admin:localhost:8080/admin"}},
        {"the typed search in another case is not repeated",
         "RUST BOOK",
         {"search:RUST BOOK:", "bookmark:Rust book:rust.dev"}},
        {"an untitled history entry hides the bookmark's title",
         "http://localhost:8080/admin",
         {"address:localhost:8080/admin:"}},
        {"the typed page is not listed again from history or bookmarks",
         "news.site.org/world",
         {"address:news.site.org/world:World news"}},
        {"nor is the typed site's root", "rust.dev", {"address:rust.dev:"}},
        {"the address row carries the library title",
         "https://docs.example.com/api",
         {"address:docs.example.com/api:API reference"}},
        {"white space around a query is dropped", "  python \n", {"search:python:", "recentSearch:python tips:"}},
        {"white space inside a query collapses, so it equals a recent search",
         "python   tips",
         {"search:python tips:"}},
        {"no match lists only the search", "zzz", {"search:zzz:"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browserSuggestionRankerIds(rank(c.text, library)), c.expected) << c.name;
    }
}

TEST(BrowserSuggestionRankerTests, RowsCarryTheirActionsAndDates) {
    const auto library = fixtureLibrary();
    const auto rows = rank("rust", library);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0],
              (BrowserSuggestion{BrowserSuggestionRankerKind::Address, "rust.dev", "Rust book",
                                 BrowserSuggestionAction::open(browserSuggestionRankerUrl("https://rust.dev/")),
                                 std::nullopt}));
    EXPECT_EQ(rows[1], (BrowserSuggestion{BrowserSuggestionRankerKind::Search, "rust", std::nullopt,
                                          BrowserSuggestionAction::search("rust"), std::nullopt}));
    EXPECT_EQ(rows[3], (BrowserSuggestion{BrowserSuggestionRankerKind::RecentSearch, "Rust async", std::nullopt,
                                          BrowserSuggestionAction::search("Rust async"), hoursAgo(2)}));
    EXPECT_EQ(rows[5], (BrowserSuggestion{
                           BrowserSuggestionRankerKind::History, "Mugs", "shop.test/rust-mugs",
                           BrowserSuggestionAction::open(browserSuggestionRankerUrl("https://shop.test/rust-mugs")),
                           hoursAgo(5)}));
    const auto bookmarkRows = rank("RUST BOOK", library);
    ASSERT_EQ(bookmarkRows.size(), 2u);
    EXPECT_EQ(bookmarkRows[1],
              (BrowserSuggestion{BrowserSuggestionRankerKind::Bookmark, "Rust book", "rust.dev",
                                 BrowserSuggestionAction::open(browserSuggestionRankerUrl("https://rust.dev/")),
                                 std::nullopt}));
}

// Text the library will not normalize is searched for as typed, trimmed.
TEST(BrowserSuggestionRankerTests, UnnormalizableTextIsUsedTrimmed) {
    const BrowserLibraryState empty;
    const std::string bidi = "a  \u202E b";
    const std::string tooLong(129, 'q');
    for (const std::string& raw : {bidi, tooLong}) {
        const auto rows = rank("  " + raw + "\n", empty);
        ASSERT_EQ(rows.size(), 1u) << raw;
        EXPECT_EQ(rows[0].action, BrowserSuggestionAction::search(raw));
    }
}

// Every group overflowing at once still gives 1 + 4 + 2 rows; an empty field
// lists the displayed recent searches, ten, rather than a ranked list.
TEST(BrowserSuggestionRankerTests, NeverMoreThanEachGroupAllows) {
    BrowserLibrarySnapshot snapshot;
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        snapshot.history.push_back(
            {browserSuggestionRankerUrl("https://rust" + n + ".example/"), "rust " + n, hoursAgo(i + 1)});
        snapshot.bookmarks.push_back(
            {browserSuggestionRankerUrl("https://b" + n + ".example/"), "rust mark " + n, hoursAgo(i + 1)});
        snapshot.recentSearches.push_back({"rust q" + n, hoursAgo(i + 1), 1});
    }
    const BrowserLibraryState library(snapshot);
    const auto rows = rank("rust", library);
    EXPECT_EQ(browserSuggestionRankerIds(rows),
              (std::vector<std::string>{
                  "address:rust0.example:rust 0", "search:rust:", "recentSearch:rust q0:", "recentSearch:rust q1:",
                  "recentSearch:rust q2:", "history:rust 1:rust1.example", "history:rust 2:rust2.example"}));
    EXPECT_EQ(rank("", library).size(), BrowserLibraryState::recentSearchDisplayLimit);
    for (const std::string text : {"r", "rust q", "rust0.example", "https://rust0.example/", "mark"}) {
        const auto list = rank(text, library);
        EXPECT_LE(list.size(), BrowserSuggestionRanker::maxTotal) << text;
        std::size_t searches = 0, visited = 0, addresses = 0;
        for (const auto& row : list) {
            if (row.kind == BrowserSuggestionRankerKind::Address) ++addresses;
            if (row.kind == BrowserSuggestionRankerKind::History || row.kind == BrowserSuggestionRankerKind::Bookmark)
                ++visited;
            if (row.kind == BrowserSuggestionRankerKind::Search ||
                row.kind == BrowserSuggestionRankerKind::RecentSearch)
                ++searches;
        }
        EXPECT_LE(addresses, BrowserSuggestionRanker::maxAddress) << text;
        EXPECT_LE(visited, BrowserSuggestionRanker::maxVisited) << text;
        EXPECT_LE(searches, BrowserSuggestionRanker::maxSearch) << text;
    }
}

TEST(BrowserSuggestionRankerTests, HostPrefixMatchTable) {
    const auto library = fixtureLibrary();
    struct Case {
        const char* query;
        std::optional<std::string> root;
    };
    const std::vector<Case> cases = {
        {"example.com", "https://www.example.com/"},  {"www.", std::nullopt},
        {"localhost:8080", "http://localhost:8080/"}, {"localhost:9", std::nullopt},
        {"docs.e", "https://docs.example.com/"},      {"site", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = BrowserSuggestionRanker::hostPrefixMatch(c.query, library);
        EXPECT_EQ(found ? std::optional(found->toString().toStdString()) : std::nullopt, c.root) << c.query;
    }
    // A default port is no part of the host.
    BrowserLibrarySnapshot ports;
    ports.history = {{browserSuggestionRankerUrl("https://a.example:443/x"), "", hoursAgo(1)},
                     {browserSuggestionRankerUrl("http://b.example:8443/"), "", hoursAgo(2)}};
    const BrowserLibraryState portLibrary(ports);
    EXPECT_EQ(BrowserSuggestionRanker::hostPrefixMatch("a.example:", portLibrary), std::nullopt);
    ASSERT_TRUE(BrowserSuggestionRanker::hostPrefixMatch("b.example:8", portLibrary));
    EXPECT_EQ(BrowserSuggestionRanker::hostPrefixMatch("b.example:8", portLibrary)->port(), 8443);
}

TEST(BrowserSuggestionRankerTests, SuggestionValues) {
    struct Case {
        BrowserSuggestion row;
        std::string id;
        std::string completion;
        bool removable;
    };
    const auto open = BrowserSuggestionAction::open(browserSuggestionRankerUrl("https://a.example/p?q=1"));
    const std::vector<Case> cases = {
        {{BrowserSuggestionRankerKind::Address, "a.example/p?q=1", std::nullopt, open, std::nullopt},
         "address:a.example/p?q=1:",
         "https://a.example/p?q=1",
         false},
        {{BrowserSuggestionRankerKind::Search, "x y", std::nullopt, BrowserSuggestionAction::search("x y"),
          std::nullopt},
         "search:x y:",
         "x y",
         false},
        {{BrowserSuggestionRankerKind::RecentSearch, "x", std::nullopt, BrowserSuggestionAction::search("x"),
          kBrowserSuggestionRankerNow},
         "recentSearch:x:",
         "x",
         true},
        {{BrowserSuggestionRankerKind::History, "T", "a.example/p?q=1", open, kBrowserSuggestionRankerNow},
         "history:T:a.example/p?q=1",
         "https://a.example/p?q=1",
         true},
        {{BrowserSuggestionRankerKind::Bookmark, "T", "a.example/p?q=1", open, std::nullopt},
         "bookmark:T:a.example/p?q=1",
         "https://a.example/p?q=1",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.row.id(), c.id);
        EXPECT_EQ(c.row.completionText(), c.completion) << c.id;
        EXPECT_EQ(c.row.isRemovable(), c.removable) << c.id;
        EXPECT_EQ(fromWire<BrowserSuggestionKind>(toWire(c.row.kind)), c.row.kind);
    }
    EXPECT_EQ(fromWire<BrowserSuggestionKind>("Address"), std::nullopt);
}

}  // namespace
}  // namespace qiv
