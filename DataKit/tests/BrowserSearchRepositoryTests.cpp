#include "APIClientTestSupport.h"

#include "DataKit/Repositories/BrowserSearchRepositoryImpl.h"
#include "DomainKit/Browser/BrowserSearchFailure.h"
#include "TestSupport/RunTask.h"

#include <functional>
#include <variant>

namespace qiv {
namespace {

using test::APIClientHarness;
using test::runTask;
using BrowserSearchRepositoryKind = DomainError::Kind;
using Json = nlohmann::json;

// What a call ended with: a DomainError kind, "refused" (BrowserSearchFailure),
// "cancelled", or nothing when it returned.
using Ending = std::variant<std::monostate, BrowserSearchRepositoryKind, BrowserSearchFailure::Kind, CancelledError>;

std::string browserSearchRepositoryDescribe(const Ending& ending) {
    if (std::holds_alternative<BrowserSearchRepositoryKind>(ending))
        return "DomainError " + std::to_string(int(std::get<BrowserSearchRepositoryKind>(ending)));
    if (std::holds_alternative<BrowserSearchFailure::Kind>(ending)) return "BrowserSearchFailure";
    if (std::holds_alternative<CancelledError>(ending)) return "cancelled";
    return "returned";
}

template <class T>
Ending endingOf(QCoro::Task<T> task, std::optional<T>* result = nullptr) {
    try {
        T value = runTask(std::move(task));
        if (result) *result = std::move(value);
    } catch (const DomainError& error) {
        return error.kind();
    } catch (const BrowserSearchFailure& failure) {
        return failure.kind();
    } catch (const CancelledError& cancelled) {
        return cancelled;
    }
    return std::monostate{};
}

bool isCancelled(const Ending& ending) {
    return std::holds_alternative<CancelledError>(ending);
}
bool isKind(const Ending& ending, BrowserSearchRepositoryKind kind) {
    return std::holds_alternative<BrowserSearchRepositoryKind>(ending) &&
           std::get<BrowserSearchRepositoryKind>(ending) == kind;
}

Json searchReply() {
    return {{"items",
             {{{"title", "北京天气"}, {"url", "https://weather.example.com/bj"}, {"snippet", "今天晴，最高 21 度"}},
              {{"title", "空气质量"}, {"url", "https://air.example.com/?city=bj"}, {"snippet", ""}}}},
            {"suggestions", {"北京天气 明天", ""}},
            {"has_more", true},
            {"ai_status", "generated"},
            {"answer", {{"text", "北京今天晴。"}, {"source_indexes", {1}}}},
            {"took_ms", 31}};
}

BrowserSearchResult expectedSearchResult() {
    BrowserSearchResult result;
    result.items = {{"北京天气", QUrl(QStringLiteral("https://weather.example.com/bj")), "今天晴，最高 21 度"},
                    {"空气质量", QUrl(QStringLiteral("https://air.example.com/?city=bj")), ""}};
    result.suggestions = {"北京天气 明天"};
    result.hasMore = true;
    result.aiStatus = "generated";
    result.answer = BrowserSearchAnswer{"北京今天晴。", {1}};
    return result;
}

struct SearchHarness : APIClientHarness {
    BrowserSearchRepositoryImpl repository{client, store};

    QCoro::Task<BrowserSearchResult> search(std::string query = "天气", std::string account = "u1",
                                            CancelToken token = {}) {
        return repository.search(std::move(query), 1, true, std::move(account), std::move(token));
    }
    QCoro::Task<std::vector<std::string>> suggest(std::string query = "天", std::string account = "u1",
                                                  CancelToken token = {}) {
        return repository.suggest(std::move(query), std::move(account), std::move(token));
    }
};

struct BrowserSearchRepositoryTest : ::testing::Test, SearchHarness {};

// Each call: the request it sends and what it makes of the reply.
TEST(BrowserSearchRepository, RequestsAndReplies) {
    struct Case {
        const char* name;
        std::function<Ending(SearchHarness&)> call;
        Json reply;
        std::string path;
        std::string body;
        double timeout;
    };
    std::optional<BrowserSearchResult> searched;
    std::optional<std::vector<std::string>> suggested;
    const Case cases[] = {
        {"search with a summary",
         [&](SearchHarness& h) { return endingOf(h.repository.search("北京 天气", 2, true, "u1"), &searched); },
         searchReply(), "/app/v1/browser/search",
         R"({"ai":true,"ai_consent":true,"consent":true,"page":2,"query":"北京 天气"})", 50},
        {"search without a summary",
         [&](SearchHarness& h) { return endingOf(h.repository.search("a/b", 1, false, "u1"), &searched); },
         searchReply(), "/app/v1/browser/search",
         R"({"ai":false,"ai_consent":false,"consent":true,"page":1,"query":"a/b"})", 50},
        {"suggest", [&](SearchHarness& h) { return endingOf(h.repository.suggest("北京", "u1"), &suggested); },
         Json{{"suggestions", {"北京天气", "北京时间"}}}, "/app/v1/browser/suggest",
         R"({"consent":true,"query":"北京"})", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        searched.reset();
        suggested.reset();
        SearchHarness h;
        h.signIn("A1", "u1");
        h.transport.enqueue(APIClientHarness::envelope(0, c.reply, "", {{"ETag", "\"ignored\""}}));
        const Ending ending = c.call(h);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(ending)) << browserSearchRepositoryDescribe(ending);

        ASSERT_EQ(h.transport.requestCount(), 1u);
        const HTTPRequest request = h.transport.requests().at(0);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url.path().toStdString(), "/base" + c.path);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.timeoutSeconds, c.timeout);
        EXPECT_EQ(request.header("Authorization"), "Bearer A1");
        EXPECT_TRUE(request.header("X-Signature"));
        EXPECT_FALSE(request.header("If-None-Match"));
        EXPECT_FALSE(request.header("Idempotency-Key"));
        if (c.path == "/app/v1/browser/search") {
            EXPECT_EQ(searched, expectedSearchResult()) << "checked and mapped; the entity tag dropped";
        } else {
            EXPECT_EQ(suggested, (std::vector<std::string>{"北京天气", "北京时间"}));
        }
    }
}

// The endpoints themselves, as the repository builds them: bound to the
// caller's account and to the generation it read.
TEST_F(BrowserSearchRepositoryTest, BindsToTheAccountGiven) {
    signIn("B1", "u2");
    EXPECT_TRUE(isKind(endingOf(search("天气", "u1")), BrowserSearchRepositoryKind::SessionChanged));
    EXPECT_TRUE(isKind(endingOf(suggest("天", "u1")), BrowserSearchRepositoryKind::SessionChanged));
    EXPECT_EQ(transport.requestCount(), 0u) << "refused before anything is sent";

    ASSERT_TRUE(store.clearTokens(SessionStore::fingerprint("B1"), std::nullopt, std::nullopt));
    EXPECT_TRUE(isKind(endingOf(search("天气", "u2")), BrowserSearchRepositoryKind::SessionChanged))
        << "an account named but signed out is a change of session";
}

// Every way a call can fail reaches the caller as it is, and the gate is
// free again afterwards: the next call is sent.
TEST(BrowserSearchRepository, FailuresPassAndFreeTheGate) {
    struct Case {
        const char* name;
        bool search;
        std::function<void(SearchHarness&)> script;
        std::function<bool(const Ending&)> expected;
    };
    const auto kind = [](BrowserSearchRepositoryKind k) { return [k](const Ending& e) { return isKind(e, k); }; };
    const Case cases[] = {
        {"search answered 304", true, [](SearchHarness& h) { h.transport.enqueueReply(304); },
         kind(BrowserSearchRepositoryKind::Decoding)},
        {"suggest answered 304", false, [](SearchHarness& h) { h.transport.enqueueReply(304); },
         kind(BrowserSearchRepositoryKind::Decoding)},
        {"search reply that cannot be trusted", true,
         [](SearchHarness& h) {
             Json reply = searchReply();
             reply["items"][1]["url"] = "javascript:alert(1)";
             h.transport.enqueue(APIClientHarness::envelope(0, reply));
         },
         [](const Ending& e) { return std::holds_alternative<BrowserSearchFailure::Kind>(e); }},
        {"search reply of the wrong shape", true,
         [](SearchHarness& h) {
             h.transport.enqueue(APIClientHarness::envelope(0, {{"items", "none"}}));
         },
         kind(BrowserSearchRepositoryKind::Decoding)},
        {"server refusal", false,
         [](SearchHarness& h) { h.transport.enqueue(APIClientHarness::envelope(2011, nullptr, "慢一点")); },
         kind(BrowserSearchRepositoryKind::RateLimited)},
        {"transport failure", true,
         [](SearchHarness& h) { h.transport.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out")); },
         kind(BrowserSearchRepositoryKind::Network)},
        {"session ended by the server", true,
         [](SearchHarness& h) { h.transport.enqueue(APIClientHarness::failure(2003)); },
         kind(BrowserSearchRepositoryKind::SessionExpired)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchHarness h;
        h.signIn("A1", "u1");
        c.script(h);
        const Ending ending = c.search ? endingOf(h.search()) : endingOf(h.suggest());
        EXPECT_TRUE(c.expected(ending)) << browserSearchRepositoryDescribe(ending);

        h.signIn("A2", "u1");
        h.transport.enqueue(APIClientHarness::envelope(0, {{"suggestions", {"x"}}}));
        std::optional<std::vector<std::string>> next;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(endingOf(h.suggest(), &next)));
        EXPECT_EQ(next, std::vector<std::string>{"x"});
    }
}

// One request at a time, searches and suggestions alike, in arrival order.
TEST_F(BrowserSearchRepositoryTest, DispatchGateSendsOneAtATimeInOrder) {
    signIn("A1", "u1");
    auto first = transport.enqueueHeld(envelope(0, searchReply()));
    transport.enqueue(envelope(0, {{"suggestions", {"第二"}}}));
    transport.enqueue(envelope(0, searchReply()));

    auto one = search("一");
    auto two = suggest("二");
    auto three = search("三");
    ASSERT_TRUE(test::spinUntil([&] { return first->isWaiting(); }));
    EXPECT_EQ(transport.requestCount(), 1u) << "the others wait at the gate";

    first->release();
    EXPECT_EQ(runTask(std::move(one)), expectedSearchResult());
    EXPECT_EQ(runTask(std::move(two)), std::vector<std::string>{"第二"});
    runTask(std::move(three));
    const auto requests = transport.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(Json::parse(*requests[1].body)["query"], "二");
    EXPECT_EQ(Json::parse(*requests[2].body)["query"], "三");
}

TEST_F(BrowserSearchRepositoryTest, CancelledWaiterLeavesTheQueueAndTheNextProceeds) {
    signIn("A1", "u1");
    auto first = transport.enqueueHeld(envelope(0, searchReply()));
    transport.enqueue(envelope(0, {{"suggestions", {"三"}}}));

    auto one = search("一");
    CancelSource cancelTwo;
    auto two = search("二", "u1", cancelTwo.token());
    auto three = suggest("三");
    cancelTwo.cancel();
    EXPECT_TRUE(isCancelled(endingOf(std::move(two)))) << "resumed at once, while the first is still in flight";
    EXPECT_TRUE(first->isWaiting());

    first->release();
    runTask(std::move(one));
    EXPECT_EQ(runTask(std::move(three)), std::vector<std::string>{"三"});
    const auto requests = transport.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Json::parse(*requests[1].body)["query"], "三");

    CancelSource already;
    already.cancel();
    EXPECT_TRUE(isCancelled(endingOf(search("四", "u1", already.token()))));
    EXPECT_TRUE(isCancelled(endingOf(suggest("四", "u1", already.token()))));
    EXPECT_EQ(transport.requestCount(), 2u) << "a call cancelled on arrival sends nothing";
}

TEST_F(BrowserSearchRepositoryTest, CancellingTheCallInFlightFreesTheGate) {
    signIn("A1", "u1");
    auto first = transport.enqueueHeld(envelope(0, searchReply()));
    transport.enqueue(envelope(0, {{"suggestions", {"二"}}}));
    CancelSource source;
    auto one = search("一", "u1", source.token());
    auto two = suggest("二");
    source.cancel();
    EXPECT_TRUE(isCancelled(endingOf(std::move(one))));
    EXPECT_EQ(runTask(std::move(two)), std::vector<std::string>{"二"});
}

// A change of session while a call waits at the gate, or while its reply is
// on the way, ends it with sessionChanged: nothing of the old session's
// search reaches the new one.
TEST_F(BrowserSearchRepositoryTest, ChangeOfSessionWhileWaitingOrInFlight) {
    signIn("A1", "u1");
    auto first = transport.enqueueHeld(envelope(0, searchReply()));
    auto one = search("一");
    auto two = suggest("二");
    ASSERT_TRUE(test::spinUntil([&] { return first->isWaiting(); }));

    // Signed out and in again to the same account: a new session.
    ASSERT_TRUE(store.clearTokens(SessionStore::fingerprint("A1"), std::nullopt, std::nullopt));
    signIn("A1-again", "u1");
    first->release();
    EXPECT_TRUE(isKind(endingOf(std::move(one)), BrowserSearchRepositoryKind::SessionChanged))
        << "a successful reply is dropped";
    EXPECT_TRUE(isKind(endingOf(std::move(two)), BrowserSearchRepositoryKind::SessionChanged))
        << "the waiter is refused";
    EXPECT_EQ(transport.requestCount(), 1u) << "the waiter sent nothing";

    transport.enqueue(envelope(0, {{"suggestions", {"新"}}}));
    EXPECT_EQ(runTask(suggest("新")), std::vector<std::string>{"新"}) << "a call made now belongs to the new session";
    EXPECT_EQ(transport.requests().back().header("Authorization"), "Bearer A1-again");
}

// A token refreshed meanwhile is the same session: the waiter goes ahead.
TEST_F(BrowserSearchRepositoryTest, RefreshedTokenIsNoChangeOfSession) {
    signIn("A1", "u1");
    auto first = transport.enqueueHeld(failure(2001));
    transport.enqueue(tokenPair("A2"));
    transport.enqueue(envelope(0, searchReply()));
    transport.enqueue(envelope(0, {{"suggestions", {"二"}}}));
    auto one = search("一");
    auto two = suggest("二");
    first->release();
    EXPECT_EQ(runTask(std::move(one)), expectedSearchResult());
    EXPECT_EQ(runTask(std::move(two)), std::vector<std::string>{"二"});
    EXPECT_EQ(transport.requests().back().header("Authorization"), "Bearer A2");
}

TEST(BrowserSearchRepository, SuggestionsKeptFromAReply) {
    const std::string longest(512, 'x');
    const std::string tooLong(513, 'x');
    // Counted in Unicode scalars, not bytes: 512 three-byte characters are kept.
    std::string longestWide;
    for (int i = 0; i < 512; ++i) longestWide += "字";
    const std::string tooLongWide = longestWide + "字";
    const auto numbered = [](int from, int to) {
        std::vector<std::string> list;
        for (int i = from; i <= to; ++i) list.push_back("s" + std::to_string(i));
        return list;
    };

    struct Case {
        const char* name;
        std::vector<std::string> reply;
        std::vector<std::string> kept;
    };
    std::vector<std::string> tenWithTwoBad = numbered(1, 8);
    tenWithTwoBad.insert(tenWithTwoBad.begin() + 2, "");
    tenWithTwoBad.insert(tenWithTwoBad.begin() + 5, tooLong);
    const Case cases[] = {
        {"ten, one empty and one of 513 scalars", tenWithTwoBad, numbered(1, 8)},
        {"twelve acceptable: the first eight", numbered(1, 12), numbered(1, 8)},
        {"exactly 512 scalars is kept", {longest, tooLong, longestWide, tooLongWide}, {longest, longestWide}},
        {"bad ones do not use up places", {"", "", "a", tooLong, "b"}, {"a", "b"}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchHarness h;
        h.signIn("A1", "u1");
        h.transport.enqueue(APIClientHarness::envelope(0, {{"suggestions", c.reply}}));
        EXPECT_EQ(runTask(h.suggest()), c.kept);
    }
}

}  // namespace
}  // namespace qiv
