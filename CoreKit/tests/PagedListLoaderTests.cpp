#include "CoreKit/PagedListLoader.h"

#include "CoreKit/Async/OneShot.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiv {
namespace {

struct PagedTestItem {
    std::string id;
    std::string text;
    bool operator==(const PagedTestItem&) const = default;
};

struct PagedTestPage {
    std::vector<PagedTestItem> items;
    std::string nextCursor;
};

struct PagedTestState {
    PagedList<PagedTestItem> list;
    std::optional<QString> toast;
    int firstLoads = 0;
    bool operator==(const PagedTestState&) const = default;
};

class QuietFailure : public std::runtime_error {
public:
    QuietFailure() : std::runtime_error("quiet") {}
};

// One scripted answer: a page, or a failure (quiet or loud); a gate holds it back.
struct PagedTestStep {
    std::optional<PagedTestPage> page;
    bool quiet = false;
    std::optional<OneShot<int>> gate;

    static PagedTestStep answer(PagedTestPage page, std::optional<OneShot<int>> gate = std::nullopt) {
        return {std::move(page), false, std::move(gate)};
    }
    static PagedTestStep failure(bool quiet) { return {std::nullopt, quiet, std::nullopt}; }
};

class PagedListLoaderTest : public ::testing::Test {
protected:
    using Loader = PagedListLoader<PagedTestState, PagedTestPage>;

    Loader::Rules rules(bool quietKeepsState) {
        Loader::Rules rules;
        rules.fetch = [this](std::string cursor) -> QCoro::Task<PagedTestPage> {
            cursors.push_back(cursor);
            PagedTestStep step = std::move(steps.front());
            steps.pop_front();
            if (step.gate) co_await step.gate->wait();
            if (step.page) co_return *step.page;
            if (step.quiet) throw QuietFailure();
            throw std::runtime_error("loud");
        };
        const auto word = [](const QString& text) {
            return [text](const std::exception_ptr& failure) -> std::optional<QString> {
                try {
                    std::rethrow_exception(failure);
                } catch (const QuietFailure&) {
                    return std::nullopt;
                } catch (...) {
                    return text;
                }
            };
        };
        rules.firstFailed = word(QStringLiteral("首页失败"));
        rules.moreFailed = word(QStringLiteral("下一页失败"));
        rules.quietKeepsState = quietKeepsState;
        rules.firstLoadedIn = [](PagedTestState& s) { ++s.firstLoads; };
        rules.moreFailedIn = [](PagedTestState& s, QString text) { s.toast = std::move(text); };
        return rules;
    }

    static PagedTestPage page(std::vector<std::string> ids, std::string next = {}) {
        PagedTestPage result{{}, std::move(next)};
        for (auto& id : ids) result.items.push_back({id, "v" + id});
        return result;
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> all;
        for (const auto& item : state.get().list.items) all.push_back(item.id);
        return all;
    }

    int announced = 0;
    AnnouncedState<PagedTestState> state{[this] { ++announced; }};
    Generation generation;
    std::deque<PagedTestStep> steps;
    std::vector<std::string> cursors;
};

TEST_F(PagedListLoaderTest, FirstPageThenFurtherPagesMergedById) {
    Loader loader(state, &PagedTestState::list, generation, rules(true));
    EXPECT_FALSE(state->list.canLoadMore());
    test::runTask(loader.loadMore());
    EXPECT_TRUE(cursors.empty()) << "no further page before the first";

    steps.push_back(PagedTestStep::answer(page({"a", "b"}, "c1")));
    test::runTask(loader.loadFirst());
    EXPECT_EQ(state->list.state, LoadState::loaded());
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(state->firstLoads, 1);
    EXPECT_EQ(announced, 2) << "loading, then the page in one change";

    // "b" again (also twice in the page) is not appended; the held one stays.
    PagedTestPage next = page({"b", "c", "c"});
    next.items[0].text = "changed";
    steps.push_back(PagedTestStep::answer(next));
    test::runTask(loader.loadMore());
    EXPECT_EQ(cursors.back(), "c1");
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(state->list.items[1].text, "vb");
    EXPECT_FALSE(state->list.hasMore());
    EXPECT_FALSE(state->list.loadingMore);
    EXPECT_EQ(state->firstLoads, 1);
}

TEST_F(PagedListLoaderTest, OneLoadOfEachKindAtATime) {
    Loader loader(state, &PagedTestState::list, generation, rules(true));
    OneShot<int> gate(0);
    steps.push_back(PagedTestStep::answer(page({"a"}, "c1"), gate));
    bool done = false;
    auto first = [&]() -> QCoro::Task<void> {
        co_await loader.loadFirst();
        done = true;
    };
    first();
    EXPECT_EQ(state->list.state, LoadState::loading());
    test::runTask(loader.loadFirst());
    EXPECT_EQ(cursors.size(), 1u);
    gate.resolve(0);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));

    OneShot<int> moreGate(0);
    steps.push_back(PagedTestStep::answer(page({"b"}), moreGate));
    done = false;
    auto more = [&]() -> QCoro::Task<void> {
        co_await loader.loadMore();
        done = true;
    };
    more();
    EXPECT_TRUE(state->list.loadingMore);
    test::runTask(loader.loadMore());
    EXPECT_EQ(cursors.size(), 2u) << "a second further page waits for the first";
    moreGate.resolve(0);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(PagedListLoaderTest, FailuresKeepWhatWasLoaded) {
    struct Case {
        const char* name;
        bool quietKeepsState;
        bool quiet;
        LoadState after;
    };
    const Case cases[] = {
        {"loud", true, false, LoadState::failed(QStringLiteral("首页失败"))},
        {"quiet, keeping the state", true, true, LoadState::loaded()},
        {"quiet, back to idle", false, true, LoadState::idle()},
    };
    for (const Case& c : cases) {
        AnnouncedState<PagedTestState> held{[] {}};
        Loader loader(held, &PagedTestState::list, generation, rules(c.quietKeepsState));
        steps.push_back(PagedTestStep::answer(page({"a"}, "c1")));
        test::runTask(loader.loadFirst());
        steps.push_back(PagedTestStep::failure(c.quiet));
        test::runTask(loader.loadFirst());
        EXPECT_EQ(held->list.state, c.after) << c.name;
        ASSERT_EQ(held->list.items.size(), 1u) << c.name;
        EXPECT_EQ(held->list.cursor, "c1") << c.name;
    }

    Loader loader(state, &PagedTestState::list, generation, rules(true));
    steps.push_back(PagedTestStep::answer(page({"a"}, "c1")));
    test::runTask(loader.loadFirst());
    steps.push_back(PagedTestStep::failure(true));
    test::runTask(loader.loadMore());
    EXPECT_FALSE(state->toast) << "a quiet failure shows nothing";
    steps.push_back(PagedTestStep::failure(false));
    test::runTask(loader.loadMore());
    EXPECT_EQ(state->toast, QStringLiteral("下一页失败"));
    EXPECT_EQ(state->list.cursor, "c1");
    EXPECT_FALSE(state->list.loadingMore);
}

TEST_F(PagedListLoaderTest, AnAnswerAfterTheGenerationMovedOnOrTheLoaderWentTouchesNothing) {
    auto loader = std::make_unique<Loader>(state, &PagedTestState::list, generation, rules(true));
    OneShot<int> gate(0);
    steps.push_back(PagedTestStep::answer(page({"old"}, "c"), gate));
    bool done = false;
    auto first = [&]() -> QCoro::Task<void> {
        co_await loader->loadFirst();
        done = true;
    };
    first();
    generation.advance();
    state.set({});
    gate.resolve(0);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(state.get(), PagedTestState{});

    // A further page across a reset: its flag stays up until it ends; nothing is appended.
    steps.push_back(PagedTestStep::answer(page({"a"}, "c1")));
    test::runTask(loader->loadFirst());
    OneShot<int> moreGate(0);
    steps.push_back(PagedTestStep::answer(page({"old-more"}), moreGate));
    done = false;
    auto more = [&]() -> QCoro::Task<void> {
        co_await loader->loadMore();
        done = true;
    };
    more();
    generation.advance();
    state.mutate([](PagedTestState& s) {
        s.list.restart();
        s.firstLoads = 0;
    });
    EXPECT_TRUE(state->list.loadingMore);
    EXPECT_TRUE(state->list.items.empty());
    moreGate.resolve(0);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(state.get(), PagedTestState{});

    OneShot<int> second(0);
    steps.push_back(PagedTestStep::answer(page({"late"}), second));
    auto again = [](Loader& l) -> QCoro::Task<void> { co_await l.loadFirst(); };
    again(*loader);
    loader.reset();
    const int before = announced;
    second.resolve(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, before);
    EXPECT_TRUE(state->list.items.empty());
}

}  // namespace
}  // namespace qiv
