#include "BrowserFeature/Search/AddressBarModel.h"

#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Search/BrowserSuggestionRanker.h"
#include "TestSupport/ManualClock.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>

#include <memory>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;

QUrl url(const std::string& text) {
    return QUrl(QString::fromStdString(text));
}

std::vector<std::string> ids(const std::vector<BrowserSuggestion>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id());
    return out;
}

std::vector<std::string> queries(const BrowserLibraryState& state) {
    std::vector<std::string> out;
    for (const auto& search : state.recentSearches()) out.push_back(search.query);
    return out;
}

// Lets spawned work start and resumed work finish.
void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

const std::vector<std::string> rustRows = {"address:rust.dev:Rust book",   "search:rust:",
                                           "recentSearch:rust book:",      "recentSearch:rust async:",
                                           "recentSearch:rust lifetimes:", "history:Mugs:shop.test/rust-mugs"};

class AddressBarModelTests : public ::testing::Test {
protected:
    AddressBarModelTests() : library_(store_, clock_.now()) {
        const Date now = clock_.now();
        library_.recordVisit(url("https://news.site.org/world"), "World news", now - 3h);
        library_.recordVisit(url("https://shop.test/rust-mugs"), "Mugs", now - 2h);
        library_.recordVisit(url("https://www.example.com/docs"), "Example Docs", now - 1h);
        library_.addBookmark(url("https://rust.dev/"), "Rust book", now - 5h);
        library_.recordSearch("python", now - 4h);
        library_.recordSearch("rust lifetimes", now - 3h);
        library_.recordSearch("rust async", now - 2h);
        library_.recordSearch("rust book", now - 1h);
    }

    std::unique_ptr<AddressBarModel> makeModel(bool incognito = false) {
        return std::make_unique<AddressBarModel>(library_, AddressBarModel::windowDebounce, incognito, clock_);
    }

    void advance(Nanoseconds by) {
        settle();
        clock_.advance(by);
        settle();
    }

    // Typed and left alone for the debounce.
    void type(AddressBarModel& model, const char* text) {
        model.textDidChange(QString::fromUtf8(text));
        advance(AddressBarModel::windowDebounce);
    }

    std::vector<BrowserSuggestion> ranked(const std::string& text) const {
        return BrowserSuggestionRanker::suggestions(text, library_.state(), ResolveBrowserInputUseCase{});
    }

    test::ManualClock clock_;
    InMemoryBrowserLibraryStore store_{BrowserLibrarySnapshot{}};
    BrowserLibrary library_;
};

TEST_F(AddressBarModelTests, FocusOnAPageAddressKeepsThePanelClosed) {
    auto model = makeModel();
    model->beginEditing("https://www.example.com/docs");
    const auto& s = model->state();
    EXPECT_TRUE(s.isEditing);
    EXPECT_FALSE(s.isSuggestionListOpen);
    EXPECT_EQ(s.suggestions, ranked("https://www.example.com/docs"));
    EXPECT_FALSE(s.suggestions.empty());
    EXPECT_EQ(s.selectedIndex, std::optional<std::size_t>(0));
    // The panel is closed, so Return takes the text, not the highlighted row.
    EXPECT_EQ(model->submission(), BrowserSubmission::text("https://www.example.com/docs"));
    // A second focus while editing keeps what was typed.
    model->textDidChange("typed");
    model->beginEditing("https://other.example/");
    EXPECT_EQ(model->state().text, "typed");
}

TEST_F(AddressBarModelTests, FocusOnAnEmptyFieldListsRecentSearches) {
    for (const char* initial : {"", "  \n"}) {
        auto model = makeModel();
        model->beginEditing(initial);
        const auto& s = model->state();
        EXPECT_TRUE(s.isSuggestionListOpen) << initial;
        EXPECT_EQ(ids(s.suggestions),
                  (std::vector<std::string>{"recentSearch:rust book:", "recentSearch:rust async:",
                                            "recentSearch:rust lifetimes:", "recentSearch:python:"}))
            << initial;
        EXPECT_EQ(s.selectedIndex, std::nullopt) << initial;
        EXPECT_TRUE(model->showsRecentSearches()) << initial;
        EXPECT_EQ(model->submission(), std::nullopt) << initial;
    }
}

// Three keystrokes inside 0.15 s: one recompute, 0.15 s after the last, from
// the text and the library as they are when it runs.
TEST_F(AddressBarModelTests, TypingRecomputesOnceAfterTheDebounce) {
    auto model = makeModel();
    model->beginEditing("https://www.example.com/docs");
    model->textDidChange("");
    advance(AddressBarModel::windowDebounce);
    ASSERT_EQ(model->state().suggestions.size(), 4u);

    int suggestionChanges = 0;
    auto last = model->state().suggestions;
    QObject::connect(model.get(), &AddressBarModel::changed, [&] {
        if (model->state().suggestions != last) ++suggestionChanges;
        last = model->state().suggestions;
    });
    model->textDidChange("r");
    EXPECT_TRUE(model->state().isSuggestionListOpen);
    advance(50ms);
    model->textDidChange("ru");
    advance(50ms);
    model->textDidChange("rust");
    advance(149ms);
    EXPECT_EQ(suggestionChanges, 0);
    EXPECT_EQ(model->state().text, "rust");

    library_.recordSearch("rust macros", clock_.now());
    advance(1ms);
    EXPECT_EQ(suggestionChanges, 1);
    EXPECT_EQ(model->state().suggestions, ranked("rust"));
    EXPECT_EQ(model->state().suggestions[2].text, "rust macros");
    EXPECT_EQ(model->state().selectedIndex, std::optional<std::size_t>(0));
    EXPECT_EQ(clock_.pendingSleepers(), 0u);
}

struct MoveCase {
    const char* name;
    bool typed;  // "rust" typed (first row selected) rather than an empty field (nothing selected)
    std::vector<int> deltas;
    std::optional<std::size_t> expected;
};

TEST_F(AddressBarModelTests, ArrowsTable) {
    const std::vector<MoveCase> cases = {
        {"down from nothing selects the first row", false, {+1}, 0},
        {"up from nothing selects the last row", false, {-1}, 3},
        {"down stops at the last row", false, {+1, +1, +1, +1, +1, +1}, 3},
        {"up stops at the first row", true, {-1, -1}, 0},
        {"down then up", true, {+1, +1, +1, -1}, 2},
        {"a jump is clamped", true, {+9}, 5},
    };
    for (const auto& c : cases) {
        auto model = makeModel();
        model->beginEditing("");
        if (c.typed) type(*model, "rust");
        for (int delta : c.deltas) EXPECT_TRUE(model->moveSelection(delta)) << c.name;
        EXPECT_EQ(model->state().selectedIndex, c.expected) << c.name;
    }
}

// With the panel closed no key is taken and nothing changes.
TEST_F(AddressBarModelTests, KeysPassThroughWhileThePanelIsClosed) {
    auto model = makeModel();
    model->beginEditing("rust");
    ASSERT_FALSE(model->state().isSuggestionListOpen);
    ASSERT_FALSE(model->state().suggestions.empty());
    const auto before = model->state();
    const auto saves = store_.saveCount();
    EXPECT_FALSE(model->moveSelection(+1));
    EXPECT_FALSE(model->completeSelection());
    EXPECT_FALSE(model->deleteSelection());
    EXPECT_FALSE(model->dismissSuggestions());
    EXPECT_EQ(model->state(), before);
    EXPECT_EQ(store_.saveCount(), saves);
}

TEST_F(AddressBarModelTests, TabPutsTheRowIntoTheFieldAndRecomputesAtOnce) {
    auto model = makeModel();
    model->beginEditing("");
    type(*model, "rust");
    ASSERT_EQ(ids(model->state().suggestions), rustRows);
    model->moveSelection(+5);
    EXPECT_TRUE(model->completeSelection());
    EXPECT_EQ(model->state().text, "https://shop.test/rust-mugs");
    EXPECT_EQ(model->state().suggestions, ranked("https://shop.test/rust-mugs"));
    EXPECT_EQ(model->state().selectedIndex, std::optional<std::size_t>(0));
    // A recent search completes to its query.
    model->textDidChange("rust");
    advance(AddressBarModel::windowDebounce);
    model->moveSelection(+3);
    EXPECT_TRUE(model->completeSelection());
    EXPECT_EQ(model->state().text, "rust async");
}

struct DeleteCase {
    const char* name;
    const char* typed;
    std::size_t selected;
    bool deletes;
    std::vector<std::string> recentAfter;
    std::size_t historyAfter;
    std::optional<std::size_t> selectedAfter;
};

TEST_F(AddressBarModelTests, DeleteTable) {
    const std::vector<std::string> allQueries = {"rust book", "rust async", "rust lifetimes", "python"};
    const std::vector<DeleteCase> cases = {
        {"a recent search; the next row takes its place",
         "rust",
         2,
         true,
         {"rust async", "rust lifetimes", "python"},
         3,
         2},
        {"a history page; the shorter list keeps its last row", "rust", 5, true, allQueries, 2, 4},
        {"the address row stays", "rust", 0, false, allQueries, 3, 0},
        {"the search row stays", "rust", 1, false, allQueries, 3, 1},
        {"a bookmark stays", "book", 1, false, allQueries, 3, 1},
    };
    for (const auto& c : cases) {
        InMemoryBrowserLibraryStore store{store_.saved()};
        BrowserLibrary library(store, clock_.now());
        AddressBarModel model(library, AddressBarModel::windowDebounce, false, clock_);
        model.beginEditing("");
        model.textDidChange(c.typed);
        advance(AddressBarModel::windowDebounce);
        model.moveSelection(static_cast<int>(c.selected));
        ASSERT_EQ(model.state().selectedIndex, std::optional(c.selected)) << c.name;
        EXPECT_EQ(model.deleteSelection(), c.deletes) << c.name;
        EXPECT_EQ(queries(library.state()), c.recentAfter) << c.name;
        EXPECT_EQ(library.state().history().size(), c.historyAfter) << c.name;
        EXPECT_EQ(model.state().selectedIndex, c.selectedAfter) << c.name;
        EXPECT_EQ(model.state().suggestions,
                  BrowserSuggestionRanker::suggestions(c.typed, library.state(), ResolveBrowserInputUseCase{}))
            << c.name;
        EXPECT_EQ(store.saveCount(), c.deletes ? 1 : 0) << c.name;
    }
}

TEST_F(AddressBarModelTests, DeletingTheLastRecentSearchLeavesNoSelection) {
    auto model = makeModel();
    model->beginEditing("");
    model->moveSelection(+1);
    for (int left = 4; left > 1; --left) {
        EXPECT_TRUE(model->deleteSelection());
        EXPECT_EQ(model->state().selectedIndex, std::optional<std::size_t>(0));
    }
    EXPECT_TRUE(model->deleteSelection());
    EXPECT_TRUE(model->state().suggestions.empty());
    EXPECT_EQ(model->state().selectedIndex, std::nullopt);
    EXPECT_TRUE(library_.state().recentSearches().empty());
    EXPECT_FALSE(model->deleteSelection());
}

// Escape closes the panel first and keeps the list; the second Escape finds
// it closed and the window ends editing.
TEST_F(AddressBarModelTests, EscapeClosesThePanelThenEndsEditing) {
    auto model = makeModel();
    model->beginEditing("");
    type(*model, "rust");
    const auto rows = model->state().suggestions;
    // A keystroke whose debounce is still waiting is dropped by Escape.
    model->textDidChange("python");
    EXPECT_TRUE(model->dismissSuggestions());
    advance(AddressBarModel::windowDebounce);
    EXPECT_FALSE(model->state().isSuggestionListOpen);
    EXPECT_TRUE(model->state().isEditing);
    EXPECT_EQ(model->state().suggestions, rows);
    EXPECT_EQ(model->state().selectedIndex, std::optional<std::size_t>(0));
    EXPECT_EQ(model->submission(), BrowserSubmission::text("python"));

    EXPECT_FALSE(model->dismissSuggestions());
    model->endEditing();
    EXPECT_EQ(model->state(), (AddressBarModel::State{"python", false, {}, std::nullopt, false}));
    // The next edit reopens it with fresh rows.
    model->beginEditing("");
    type(*model, "rust");
    EXPECT_TRUE(model->state().isSuggestionListOpen);
    EXPECT_EQ(ids(model->state().suggestions), rustRows);
}

TEST_F(AddressBarModelTests, EndingEditingDropsAWaitingRecompute) {
    auto model = makeModel();
    model->beginEditing("");
    model->textDidChange("rust");
    model->endEditing();
    advance(AddressBarModel::windowDebounce);
    EXPECT_TRUE(model->state().suggestions.empty());
    EXPECT_FALSE(model->state().isSuggestionListOpen);
}

TEST_F(AddressBarModelTests, AModelGoneBeforeItsDebounceIsLeftAlone) {
    auto model = makeModel();
    model->beginEditing("");
    model->textDidChange("rust");
    settle();
    model.reset();
    advance(AddressBarModel::windowDebounce);
    EXPECT_EQ(clock_.pendingSleepers(), 0u);
}

struct ReturnCase {
    const char* name;
    std::vector<const char*> keys;  // typed texts, or "down"
    std::optional<BrowserSubmission> expected;
};

TEST_F(AddressBarModelTests, ReturnTable) {
    const std::vector<ReturnCase> cases = {
        {"a typed word submits the first row",
         {"rust"},
         BrowserSubmission::suggestion(BrowserSuggestionAction::open(url("https://rust.dev/")))},
        {"the highlighted row",
         {"rust", "down"},
         BrowserSubmission::suggestion(BrowserSuggestionAction::search("rust"))},
        {"a word with no site submits its search",
         {"  zzz "},
         BrowserSubmission::suggestion(BrowserSuggestionAction::search("zzz"))},
        {"white space submits nothing", {"   "}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto model = makeModel();
        model->beginEditing("");
        for (const char* key : c.keys) {
            if (std::string(key) == "down") {
                model->moveSelection(+1);
            } else {
                type(*model, key);
            }
        }
        EXPECT_EQ(model->submission(), c.expected) << c.name;
    }
}

TEST_F(AddressBarModelTests, IncognitoSuggestsBookmarksOnlyButClearsTheSharedSearches) {
    auto model = makeModel(true);
    model->beginEditing("");
    EXPECT_TRUE(model->state().suggestions.empty());
    type(*model, "rust");
    EXPECT_EQ(ids(model->state().suggestions),
              (std::vector<std::string>{"address:rust.dev:Rust book", "search:rust:"}));
    type(*model, "book");
    EXPECT_EQ(ids(model->state().suggestions),
              (std::vector<std::string>{"search:book:", "bookmark:Rust book:rust.dev"}));
    model->clearRecentSearches();
    EXPECT_TRUE(library_.state().recentSearches().empty());
    EXPECT_EQ(library_.state().history().size(), 3u);
}

TEST_F(AddressBarModelTests, TheSwitchOffLeavesOnlyRowsFromTheText) {
    auto model = makeModel();
    model->setShowsLocalSuggestions(false);
    model->beginEditing("");
    EXPECT_TRUE(model->state().suggestions.empty());
    type(*model, "rust");
    EXPECT_EQ(ids(model->state().suggestions), (std::vector<std::string>{"search:rust:"}));
    type(*model, "example.com");
    EXPECT_EQ(ids(model->state().suggestions), (std::vector<std::string>{"address:example.com:"}));
    // Turned back on, it takes effect at the next recompute only.
    model->setShowsLocalSuggestions(true);
    EXPECT_EQ(model->state().suggestions.size(), 1u);
    type(*model, "rust");
    EXPECT_EQ(ids(model->state().suggestions), rustRows);
}

TEST_F(AddressBarModelTests, ClearingRecentSearchesEmptiesTheOpenList) {
    auto model = makeModel();
    model->beginEditing("");
    ASSERT_EQ(model->state().suggestions.size(), 4u);
    model->clearRecentSearches();
    EXPECT_TRUE(model->state().suggestions.empty());
    EXPECT_FALSE(model->showsRecentSearches());
    EXPECT_EQ(library_.state().history().size(), 3u);
    EXPECT_EQ(store_.saved()->recentSearches.size(), 0u);
    // An open but empty panel leaves Escape to end editing.
    EXPECT_TRUE(model->state().isSuggestionListOpen);
    EXPECT_FALSE(model->dismissSuggestions());
}

TEST_F(AddressBarModelTests, NoDebounceRecomputesAtOnce) {
    AddressBarModel model(library_, Nanoseconds::zero(), false, clock_);
    model.beginEditing("");
    model.textDidChange("rust");
    EXPECT_EQ(ids(model.state().suggestions), rustRows);
    EXPECT_FALSE(model.showsRecentSearches());
    EXPECT_EQ(clock_.pendingSleepers(), 0u);
}

}  // namespace
}  // namespace qiv
