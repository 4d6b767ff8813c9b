#include "BrowserFeature/Search/BrowserSearchModel.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

#include "BrowserFeature/tests/ScriptedBrowserSearchRepository.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using Model = BrowserSearchModel;

BrowserSearchResult resultFor(const std::string& query, std::int64_t page, bool hasMore = true) {
    BrowserSearchResult result;
    result.items = {{query + " " + std::to_string(page), QUrl("https://r.example/" + QString::number(page)), ""}};
    result.hasMore = hasMore;
    return result;
}

std::string scalars(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "字";
    return text;
}

class BrowserSearchModelTests : public ::testing::Test {
public:
    BrowserSearchModelTests() {
        QObject::connect(&model, &Model::changed, [this] { ++changes; });
    }

    // Lets spawned tasks start and resumed ones run.
    static void turn() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void wait(std::chrono::milliseconds by) {
        turn();
        clock.advance(by);
        turn();
    }

    // A page prepared for `query` with the search switch on.
    void ready(const QString& query) {
        model.prepare(query);
        model.setSearchConsent(true);
        turn();
    }

    // Answers the last search and lets the model apply it.
    void answer(QCoro::Task<void> task, BrowserSearchResult result) {
        ASSERT_FALSE(repository.searches.empty());
        repository.searches.back().reply.resolve(std::move(result));
        runTask(std::move(task));
    }

    void searchAndAnswer(const QString& query) {
        model.setInput(query);
        auto task = model.submit();
        answer(std::move(task), resultFor(query.toStdString(), 1));
    }

    test::ScriptedBrowserSearchRepository repository;
    test::ManualClock clock;
    std::optional<QString> account = QStringLiteral("u1");
    Model model{repository, [this] { return account; }, clock};
    int changes = 0;
};

TEST_F(BrowserSearchModelTests, RefusalsSendNothing) {
    struct Case {
        const char* name;
        std::function<void(BrowserSearchModelTests&)> setUp;
        std::function<QCoro::Task<void>(Model&)> press;
        QString error;
    };
    const auto submit = [](Model& m) { return m.submit(); };
    const std::vector<Case> cases = {
        {"blank text", [](auto& t) { t.ready(" \n\u3000"); }, submit, BrowserStrings::searchInvalidQuery()},
        {"513 scalars", [](auto& t) { t.ready(QString::fromStdString(scalars(513))); }, submit,
         BrowserStrings::searchInvalidQuery()},
        {"page 0", [](auto& t) { t.ready("tea"); }, [](Model& m) { return m.showPage(0); },
         BrowserStrings::searchInvalidQuery()},
        {"page 11", [](auto& t) { t.ready("tea"); }, [](Model& m) { return m.showPage(11); },
         BrowserStrings::searchInvalidQuery()},
        {"a page before any search", [](auto& t) { t.ready("tea"); }, [](Model& m) { return m.showPage(2); },
         BrowserStrings::searchInvalidQuery()},
        {"search switch off", [](auto& t) { t.model.prepare("tea"); }, submit, BrowserStrings::searchNeedsConsent()},
        {"nobody signed in",
         [](auto& t) {
             t.account.reset();
             t.ready("tea");
         },
         submit, BrowserStrings::searchNeedsSignIn()},
    };
    for (const auto& row : cases) {
        account = QStringLiteral("u1");
        model.clear();
        row.setUp(*this);
        runTask(row.press(model));
        EXPECT_EQ(model.state().error, row.error) << row.name;
        EXPECT_FALSE(model.state().loading) << row.name;
        EXPECT_EQ(model.state().result, std::nullopt) << row.name;
        EXPECT_TRUE(repository.searches.empty()) << row.name;
    }
}

TEST_F(BrowserSearchModelTests, LongestQueryIsCountedInScalars) {
    // 512 four-byte scalars: 2048 bytes, 1024 UTF-16 units.
    std::string longest;
    for (int i = 0; i < 512; ++i) longest += "😀";
    ready(QString::fromStdString(longest));
    auto task = model.submit();
    ASSERT_EQ(repository.searches.size(), 1u);
    EXPECT_EQ(repository.searches[0].query, longest);
    answer(std::move(task), resultFor("x", 1));
    EXPECT_EQ(model.state().error, std::nullopt);
}

TEST_F(BrowserSearchModelTests, PagesOneToTenKeepTheQueryOfTheResultsShown) {
    ready("tea");
    searchAndAnswer("tea");
    EXPECT_EQ(model.state().page, 1);
    // Edited but not searched: the pager stays with "tea".
    model.setInput("coffee");
    for (int page : {2, 3, 4, 5, 6, 7, 8, 9, 10, 1}) {
        auto task = model.showPage(page);
        ASSERT_TRUE(model.state().loading) << page;
        const auto& call = repository.searches.back();
        EXPECT_EQ(call.query, "tea") << page;
        EXPECT_EQ(call.page, page);
        EXPECT_EQ(call.accountId, "u1");
        answer(std::move(task), resultFor("tea", page));
        EXPECT_EQ(model.state().page, page);
        EXPECT_EQ(model.state().result, resultFor("tea", page));
    }
    const std::size_t sent = repository.searches.size();
    runTask(model.showPage(11));
    EXPECT_EQ(model.state().error, BrowserStrings::searchInvalidQuery());
    EXPECT_EQ(model.state().page, 1) << "the results shown stay";
    EXPECT_EQ(repository.searches.size(), sent);

    // Only the search button starts a search for the edited text.
    auto task = model.submit();
    EXPECT_EQ(repository.searches.back().query, "coffee");
    EXPECT_EQ(repository.searches.back().page, 1);
    answer(std::move(task), resultFor("coffee", 1));
    auto next = model.showPage(2);
    EXPECT_EQ(repository.searches.back().query, "coffee");
    answer(std::move(next), resultFor("coffee", 2));
}

TEST_F(BrowserSearchModelTests, SubmitWhileLoadingChangesNothing) {
    ready("tea");
    auto first = model.submit();
    const auto before = model.state();
    runTask(model.showPage(0));
    runTask(model.submit());
    EXPECT_EQ(model.state(), before);
    EXPECT_EQ(repository.searches.size(), 1u);
    answer(std::move(first), resultFor("tea", 1));
}

TEST_F(BrowserSearchModelTests, FailureKeepsTheResultAndCancellationShowsNothing) {
    ready("tea");
    searchAndAnswer("tea");
    auto failing = model.showPage(2);
    repository.searches.back().reply.fail(DomainError::network());
    runTask(std::move(failing));
    EXPECT_EQ(model.state().error, BrowserStrings::searchFailed());
    EXPECT_EQ(model.state().result, resultFor("tea", 1));
    EXPECT_EQ(model.state().page, 1);

    auto stopped = model.showPage(2);
    model.stop();
    EXPECT_FALSE(model.state().loading);
    runTask(std::move(stopped));
    EXPECT_EQ(model.state().error, std::nullopt);
    EXPECT_EQ(model.state().result, resultFor("tea", 1));
}

// Each late answer is dropped without a trace, also from a repository that
// ignores the cancellation and answers anyway.
TEST_F(BrowserSearchModelTests, LateAnswersAreDropped) {
    struct Case {
        const char* name;
        std::function<void(BrowserSearchModelTests&)> meanwhile;
        bool ai;
    };
    const std::vector<Case> cases = {
        {"another account signed in", [](auto& t) { t.account = QStringLiteral("u2"); }, false},
        {"signed out", [](auto& t) { t.account.reset(); }, false},
        {"search switch turned off", [](auto& t) { t.model.setSearchConsent(false); }, false},
        {"summary switch turned off", [](auto& t) { t.model.setAIConsent(false); }, true},
        {"prepared anew", [](auto& t) { t.model.prepare("other"); }, false},
        {"cleared", [](auto& t) { t.model.clear(); }, false},
    };
    for (bool ignoring : {false, true}) {
        for (const auto& row : cases) {
            repository.ignoresCancellation = ignoring;
            account = QStringLiteral("u1");
            ready("tea");
            model.updateAI(true);
            model.setAIConsent(row.ai);
            auto task = model.submit();
            ASSERT_FALSE(repository.searches.empty());
            EXPECT_EQ(repository.searches.back().ai, row.ai) << row.name;
            auto reply = repository.searches.back().reply;
            row.meanwhile(*this);
            reply.resolve(resultFor("tea", 1));
            runTask(std::move(task));
            EXPECT_EQ(model.state().result, std::nullopt) << row.name << ignoring;
            EXPECT_FALSE(model.state().loading) << row.name << ignoring;
            EXPECT_NE(model.state().error, BrowserStrings::searchFailed()) << row.name << ignoring;
        }
    }
}

TEST_F(BrowserSearchModelTests, SummarySwitchOffCancelsOnlyASearchThatAskedForOne) {
    ready("tea");
    model.updateAI(true);
    searchAndAnswer("tea");
    auto plain = model.showPage(2);
    EXPECT_FALSE(repository.searches.back().ai);
    model.setAIConsent(true);
    model.setAIConsent(false);
    EXPECT_TRUE(model.state().loading);
    answer(std::move(plain), resultFor("tea", 2));
    EXPECT_EQ(model.state().result, resultFor("tea", 2));

    model.setAIConsent(true);
    auto summary = model.showPage(3);
    EXPECT_TRUE(repository.searches.back().ai);
    model.setAIConsent(false);
    EXPECT_FALSE(model.state().loading);
    EXPECT_EQ(model.state().result, std::nullopt);
    runTask(std::move(summary));
    EXPECT_EQ(model.state().error, std::nullopt);
    // Summaries off altogether turns the switch off too.
    model.setAIConsent(true);
    model.updateAI(false);
    EXPECT_FALSE(model.state().aiConsent);
}

TEST_F(BrowserSearchModelTests, FiveKeystrokesInHalfASecondMakeOneRequest) {
    ready("");
    model.setNetworkSuggestions(true);
    for (const char* text : {"t", "te", "tea", "tea ", "tea c"}) {
        model.setInput(text);
        EXPECT_TRUE(model.state().suggestions.empty());
        wait(100ms);
    }
    EXPECT_TRUE(repository.suggestions.empty());
    wait(399ms);
    EXPECT_TRUE(repository.suggestions.empty());
    wait(1ms);
    ASSERT_EQ(repository.suggestions.size(), 1u);
    EXPECT_EQ(repository.suggestions[0].query, "tea c");
    EXPECT_EQ(repository.suggestions[0].accountId, "u1");

    // Twenty texts: the first eight are shown, in order.
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("tea c" + std::to_string(i));
    repository.suggestions[0].reply.resolve(twenty);
    turn();
    ASSERT_EQ(model.state().suggestions.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(model.state().suggestions[i], QString::fromStdString(twenty[i]));

    // A change empties the list at once; an answer for the older text is dropped.
    model.setInput("tea cu");
    EXPECT_TRUE(model.state().suggestions.empty());
    wait(500ms);
    ASSERT_EQ(repository.suggestions.size(), 2u);
    model.setInput("tea cup");
    repository.suggestions[1].reply.resolve(std::vector<std::string>{"tea cups"});
    turn();
    EXPECT_TRUE(model.state().suggestions.empty());
}

TEST_F(BrowserSearchModelTests, SuggestionsNeedTheirSwitchAndAnAccount) {
    ready("tea");
    wait(1s);
    EXPECT_TRUE(repository.suggestions.empty()) << "switch off";
    model.setNetworkSuggestions(true);
    wait(500ms);
    ASSERT_EQ(repository.suggestions.size(), 1u) << "the text already present";
    repository.suggestions[0].reply.resolve(std::vector<std::string>{"tea set"});
    turn();
    EXPECT_EQ(model.state().suggestions, std::vector<QString>{"tea set"});
    model.setNetworkSuggestions(false);
    EXPECT_TRUE(model.state().suggestions.empty());

    // An answer that arrives after an account switch is dropped.
    model.setNetworkSuggestions(true);
    wait(500ms);
    ASSERT_EQ(repository.suggestions.size(), 2u);
    account = QStringLiteral("u2");
    repository.suggestions[1].reply.resolve(std::vector<std::string>{"tea set"});
    turn();
    EXPECT_TRUE(model.state().suggestions.empty());

    // Signed out: prepare shows the sign-in text and nothing is ever asked.
    account.reset();
    model.prepare("tea");
    EXPECT_EQ(model.state().error, BrowserStrings::searchNeedsSignIn());
    model.setNetworkSuggestions(true);
    model.setInput("tea pot");
    wait(2s);
    EXPECT_EQ(repository.suggestions.size(), 2u);

    // A search in flight asks for nothing while the text changes.
    account = QStringLiteral("u1");
    ready("tea");
    model.setNetworkSuggestions(true);
    auto task = model.submit();
    model.setInput("tea pot");
    wait(1s);
    EXPECT_EQ(repository.suggestions.size(), 2u);
    answer(std::move(task), resultFor("tea", 1));
}

TEST_F(BrowserSearchModelTests, PrepareTurnsEverySwitchOff) {
    ready("tea");
    model.updateAI(true);
    model.setNetworkSuggestions(true);
    model.setAIConsent(true);
    searchAndAnswer("tea");
    changes = 0;
    model.prepare("coffee");
    EXPECT_EQ(changes, 1) << "one notice for the whole change";
    const auto& state = model.state();
    EXPECT_EQ(state.input, "coffee");
    EXPECT_FALSE(state.searchConsent);
    EXPECT_FALSE(state.networkSuggestions);
    EXPECT_FALSE(state.aiConsent);
    EXPECT_TRUE(state.aiEnabled);
    EXPECT_EQ(state.result, std::nullopt);
    EXPECT_EQ(state.page, 1);
    // The earlier query is forgotten too.
    model.setSearchConsent(true);
    runTask(model.showPage(2));
    EXPECT_EQ(model.state().error, BrowserStrings::searchInvalidQuery());
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

// A model released mid-search and mid-debounce ends its tasks; late answers
// find nothing to write to.
TEST(BrowserSearchModelLifetime, ReleasedWhileWorkIsInFlight) {
    test::ScriptedBrowserSearchRepository repository;
    repository.ignoresCancellation = true;
    test::ManualClock clock;
    auto model = std::make_unique<BrowserSearchModel>(
        repository, [] { return std::optional<QString>("u1"); }, clock);
    model->prepare("tea");
    model->setSearchConsent(true);
    model->setNetworkSuggestions(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pendingSleepers(), 1u);
    model->setNetworkSuggestions(false);
    model->setNetworkSuggestions(true);
    QCoreApplication::processEvents();
    clock.advance(std::chrono::seconds(1));
    ASSERT_EQ(repository.suggestions.size(), 1u);
    auto search = model->submit();
    ASSERT_EQ(repository.searches.size(), 1u);
    model.reset();
    repository.suggestions[0].reply.resolve(std::vector<std::string>{"late"});
    repository.searches[0].reply.resolve(BrowserSearchResult{});
    test::runTask(std::move(search));
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

}  // namespace
}  // namespace qiv
