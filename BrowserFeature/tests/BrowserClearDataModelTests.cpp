#include "BrowserFeature/Library/BrowserClearDataModel.h"
#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"

#include "BrowserFeature/tests/FakeBrowserWebsiteDataClearing.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using test::FakeBrowserWebsiteDataClearing;
using test::runTask;
using Phase = BrowserClearDataModel::Phase;
using Category = BrowserClearCategory;

QUrl browserClearDataModelUrl(const std::string& text) {
    return QUrl(QString::fromStdString(text));
}

// A library with a visit and a search 59 minutes old and 61 minutes old.
class BrowserClearDataModelTests : public ::testing::Test {
protected:
    BrowserClearDataModelTests() : library_(store_, clock_.now()) {
        for (int minutes : {59, 61}) {
            const Date at = clock_.now() - std::chrono::minutes(minutes);
            library_.recordVisit(browserClearDataModelUrl("https://m" + std::to_string(minutes) + ".example/"), "", at);
            library_.recordSearch("q" + std::to_string(minutes), at);
        }
    }

    InMemoryBrowserLibraryStore store_{BrowserLibrarySnapshot{}};
    test::ManualClock clock_;
    BrowserLibrary library_;
};

TEST_F(BrowserClearDataModelTests, FreshAndResetState) {
    BrowserClearDataModel clear(library_, nullptr, clock_, {});
    EXPECT_EQ(clear.state(), BrowserClearDataModel::State{});
    EXPECT_EQ(clear.state().selection, (std::set<Category>{Category::History, Category::RecentSearches, Category::Cache}));
    EXPECT_FALSE(clear.needsCookieConfirmation());
    clear.toggle(Category::Cookies);
    clear.setRange(BrowserClearRange::LastHour);
    EXPECT_TRUE(clear.needsCookieConfirmation());
    clear.reset();
    EXPECT_EQ(clear.state(), BrowserClearDataModel::State{});
}

TEST_F(BrowserClearDataModelTests, DetailsCountTheRange) {
    BrowserClearDataModel clear(library_, nullptr, clock_, {});
    EXPECT_EQ(clear.detail(Category::History), "2 项记录");
    clear.setRange(BrowserClearRange::LastHour);
    EXPECT_EQ(clear.detail(Category::History), "1 项记录");
    EXPECT_EQ(clear.detail(Category::RecentSearches), "1 条搜索词");
    EXPECT_EQ(clear.detail(Category::Cookies), "将退出已登录的网站");
    EXPECT_EQ(clear.detail(Category::Cache), "不会删除下载的文件");
}

TEST_F(BrowserClearDataModelTests, RunsTable) {
    using Call = FakeBrowserWebsiteDataClearing::Call;
    enum class Cleaner { None, True, False };
    struct Case {
        const char* name;
        std::set<Category> selection;
        BrowserClearRange range;
        Cleaner cleaner;
        bool answer;
        Phase phase;
        std::vector<Call> calls;
        std::size_t historyLeft;
        std::size_t searchesLeft;
    };
    const Date hourAgo = test::ManualClock().now() - std::chrono::hours(1);
    const std::vector<Case> cases = {
        {"history only never asks the cleaner", {Category::History}, BrowserClearRange::LastHour, Cleaner::True, true,
         Phase::Done, {}, 1, 2},
        {"cookies alone", {Category::Cookies}, BrowserClearRange::LastHour, Cleaner::True, true, Phase::Done,
         {{true, false, hourAgo}}, 2, 2},
        {"cache alone over everything", {Category::Cache}, BrowserClearRange::All, Cleaner::True, true, Phase::Done,
         {{false, true, std::nullopt}}, 2, 2},
        {"cleaner answers false", {Category::RecentSearches, Category::Cache}, BrowserClearRange::LastHour,
         Cleaner::False, false, Phase::Failed, {{false, true, hourAgo}}, 2, 1},
        {"no cleaner fails after the library", {Category::History, Category::RecentSearches, Category::Cookies},
         BrowserClearRange::All, Cleaner::None, false, Phase::Failed, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryBrowserLibraryStore store(library_.state().snapshot());
        BrowserLibrary library(store, clock_.now());
        FakeBrowserWebsiteDataClearing cleaner(c.cleaner == Cleaner::True);
        int historyCleared = 0;
        BrowserClearDataModel clear(library, c.cleaner == Cleaner::None ? nullptr : &cleaner, clock_,
                                    [&] { ++historyCleared; });
        for (Category category : allBrowserClearCategories) {
            if (clear.isSelected(category) != (c.selection.count(category) > 0)) clear.toggle(category);
        }
        clear.setRange(c.range);
        EXPECT_EQ(runTask(clear.clear()), c.answer);
        EXPECT_EQ(clear.state().phase, c.phase);
        EXPECT_EQ(cleaner.calls, c.calls);
        EXPECT_EQ(historyCleared, c.selection.count(Category::History) ? 1 : 0);
        EXPECT_EQ(library.state().history().size(), c.historyLeft);
        EXPECT_EQ(library.state().recentSearches().size(), c.searchesLeft);
    }
}

TEST_F(BrowserClearDataModelTests, EmptySelectionCannotClear) {
    auto cleaner = FakeBrowserWebsiteDataClearing(true);
    BrowserClearDataModel clear(library_, &cleaner, clock_, {});
    for (Category category : defaultClearSelection()) clear.toggle(category);
    EXPECT_FALSE(clear.canClear());
    EXPECT_FALSE(runTask(clear.clear()));
    EXPECT_EQ(clear.state().phase, Phase::Idle);
}

TEST_F(BrowserClearDataModelTests, WhileClearingNoSecondRunAndToggleForgetsTheOutcome) {
    FakeBrowserWebsiteDataClearing cleaner(true);
    cleaner.hold();
    BrowserClearDataModel clear(library_, &cleaner, clock_, {});
    auto running = clear.clear();
    EXPECT_EQ(clear.state().phase, Phase::Clearing);
    EXPECT_FALSE(clear.canClear());
    EXPECT_FALSE(runTask(clear.clear()));
    cleaner.release();
    EXPECT_TRUE(runTask(std::move(running)));
    EXPECT_EQ(clear.state().phase, Phase::Done);
    EXPECT_EQ(cleaner.calls.size(), 1u);

    clear.setRange(BrowserClearRange::LastHour);
    EXPECT_EQ(clear.state().phase, Phase::Done);
    clear.toggle(Category::Cookies);
    EXPECT_EQ(clear.state().phase, Phase::Idle);
}

}  // namespace
}  // namespace qiv
