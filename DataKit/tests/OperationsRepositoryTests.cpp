#include "APIClientTestSupport.h"

#include "DataKit/Repositories/OperationsRepositoryImpl.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QUrl>

#include <functional>

namespace qiv {
namespace {

using test::APIClientHarness;
using test::runTask;
using H = APIClientHarness;
using json = nlohmann::json;
using Role = OperationsTicketMessage::Role;

const Date kOperationsRepositoryUpdated = dateFromUnixMilliseconds(1'709'280'000'250);   // 2024-03-01T08:00:00.250Z
const Date kOperationsRepositoryStarts = dateFromUnixMilliseconds(1'709'251'200'000);    // 2024-03-01T00:00:00Z
const Date kAsked = dateFromUnixMilliseconds(1'709'283'600'000);     // 2024-03-01T09:00:00Z
const Date kAnswered = dateFromUnixMilliseconds(1'709'287'200'000);  // 2024-03-01T10:00:00Z

constexpr const char* kKey = "0123456789abcdef01234567";

// The client under test with a signed-in session, and the repository over it.
struct OperationsRepositoryHarness : APIClientHarness {
    OperationsRepositoryImpl impl{client};
    OperationsRepository& repository = impl;  // every call goes through the port

    explicit OperationsRepositoryHarness(bool signedIn = true) {
        if (signedIn) signIn("A1");
    }

    HTTPRequest onlyRequest() const {
        const auto sent = transport.requests();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? HTTPRequest{} : sent.front();
    }
};

// The replies' "data" members, as the server writes them.
json noticeItem() {
    return {{"id", "notice-7"},
            {"version", 3},
            {"updated_at", "2024-03-01T08:00:00.250Z"},
            {"data",
             {{"title", "节点维护"},
              {"body", "东京节点今晚维护"},
              {"status", "published"},
              {"starts_at", "2024-03-01T00:00:00Z"},
              {"read", false},
              {"reward_days", 1},
              {"category", "node"}}}};
}
OperationsContent notice() {
    return OperationsContent{"notice-7",
                             3,
                             kOperationsRepositoryUpdated,
                             "节点维护",
                             "东京节点今晚维护",
                             kOperationsRepositoryStarts,
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             false,
                             1,
                             OperationsNoticeCategory::Node};
}
json ticketPage() {
    return {{"items",
             {{{"id", "t-1"},
               {"version", 2},
               {"updated_at", "2024-03-01T08:00:00.250Z"},
               {"data",
                {{"title", "无法连接"},
                 {"status", "pending"},
                 {"messages",
                  {{{"role", "user"}, {"text", "连不上"}, {"at", "2024-03-01T09:00:00Z"}},
                   {{"role", "bot"}, {"text", "请重试"}, {"at", "2024-03-01T10:00:00Z"}}}}}}}}},
            {"next_cursor", ""}};
}
OperationsTicketPage tickets() {
    return OperationsTicketPage{
        {OperationsTicket{"t-1",
                          2,
                          kOperationsRepositoryUpdated,
                          "无法连接",
                          "pending",
                          {{Role::user(), "连不上", kAsked}, {Role::other("bot"), "请重试", kAnswered}}}},
        ""};
}

// Every operation of the port, its result dropped: for the behaviours all share.
struct AnyCall {
    const char* name;
    std::function<QCoro::Task<void>(OperationsRepository&, CancelToken)> start;
};
std::vector<AnyCall> everyCall() {
    return {
        {"content",
         [](OperationsRepository& r, CancelToken t) -> QCoro::Task<void> {
             static_cast<void>(co_await r.content(OperationsContentKind::Notices, "", t));
         }},
        {"readNotice",
         [](OperationsRepository& r, CancelToken t) -> QCoro::Task<void> { co_await r.readNotice("n-1", kKey, t); }},
        {"tickets",
         [](OperationsRepository& r, CancelToken t) -> QCoro::Task<void> {
             static_cast<void>(co_await r.tickets("", t));
         }},
        {"writeTicket",
         [](OperationsRepository& r, CancelToken t) -> QCoro::Task<void> {
             static_cast<void>(co_await r.writeTicket(std::nullopt, "标题", "内容", kKey, t));
         }},
        {"invite",
         [](OperationsRepository& r, CancelToken t) -> QCoro::Task<void> { static_cast<void>(co_await r.invite(t)); }},
        {"bindInvite",
         [](OperationsRepository& r, CancelToken t) -> QCoro::Task<void> { co_await r.bindInvite("Ab3dE9", kKey, t); }},
        {"claimInvite",
         [](OperationsRepository& r, CancelToken t) -> QCoro::Task<void> {
             static_cast<void>(co_await r.claimInvite(kKey, t));
         }},
    };
}

std::optional<DomainError> operationsRepositoryErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const DomainError& error) {
        return error;
    }
    return std::nullopt;
}

std::string pathOf(const HTTPRequest& request) {
    return request.url.path(QUrl::FullyEncoded).toStdString();
}
std::string queryOf(const HTTPRequest& request) {
    return request.url.query(QUrl::FullyEncoded).toStdString();
}

// The instance table: each call's endpoint on the wire, the record it reads and
// the value it gives. Each case runs twice, the second time with an "ETag" on
// the reply, which must change nothing, and is then asked again to show that
// no entity tag is ever sent back.
TEST(OperationsRepository, EachCallSendsItsEndpointAndReturnsTheMappedRecord) {
    struct Case {
        const char* name;
        json data;
        std::function<void(OperationsRepository&)> call;  // runs the call and checks what it gives
        const char* method;
        const char* path;  // after the base address's path
        const char* query;
        std::optional<std::string> key;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {"content page",
         {{"items", {noticeItem()}}, {"next_cursor", "c:2"}},
         [](OperationsRepository& r) {
             EXPECT_EQ(runTask(r.content(OperationsContentKind::Notices, "")),
                       (OperationsContentPage{{notice()}, "c:2"}));
         },
         "GET",
         "/app/v1/operations/content/notices",
         "",
         std::nullopt,
         std::nullopt},
        {"empty last content page",
         {{"items", json::array()}, {"next_cursor", ""}},
         [](OperationsRepository& r) {
             const auto page = runTask(r.content(OperationsContentKind::Campaigns, "c:9"));
             EXPECT_EQ(page, (OperationsContentPage{{}, ""}));
             EXPECT_FALSE(page.hasMore());
         },
         "GET",
         "/app/v1/operations/content/campaigns",
         "after=c%3A9",
         std::nullopt,
         std::nullopt},
        {"notice read",
         {{"read", true}},
         [](OperationsRepository& r) { EXPECT_NO_THROW(runTask(r.readNotice("notice-7", kKey))); },
         "POST",
         "/app/v1/operations/notices/notice-7/read",
         "",
         kKey,
         "{}"},
        {"notice read answered with read false",
         {{"read", false}},
         [](OperationsRepository& r) { EXPECT_NO_THROW(runTask(r.readNotice("notice-7", kKey))); },
         "POST",
         "/app/v1/operations/notices/notice-7/read",
         "",
         kKey,
         "{}"},
        {"ticket page", ticketPage(), [](OperationsRepository& r) { EXPECT_EQ(runTask(r.tickets("")), tickets()); },
         "GET", "/app/v1/operations/tickets", "", std::nullopt, std::nullopt},
        {"new ticket",
         {{"id", "t-9"}, {"status", "open"}},
         [](OperationsRepository& r) {
             EXPECT_EQ(runTask(r.writeTicket(std::nullopt, "无法连接", "连不上", kKey)),
                       (OperationsTicketWriteResult{"t-9", "open"}));
         },
         "POST",
         "/app/v1/operations/tickets",
         "",
         kKey,
         R"({"text":"连不上","title":"无法连接"})"},
        {"invitation",
         {{"code", "Ab3dE9"}, {"invited_count", 12}, {"count_capped", true}, {"campaigns", {noticeItem()}}},
         [](OperationsRepository& r) {
             EXPECT_EQ(runTask(r.invite()), (OperationsInvite{"Ab3dE9", 12, true, {notice()}}));
         },
         "GET",
         "/app/v1/operations/invite",
         "",
         std::nullopt,
         std::nullopt},
        {"invitation without campaigns",
         {{"code", "Ab3dE9"}, {"invited_count", 0}, {"count_capped", false}, {"campaigns", json::array()}},
         [](OperationsRepository& r) {
             EXPECT_EQ(runTask(r.invite()), (OperationsInvite{"Ab3dE9", 0, false, {}}));
         },
         "GET",
         "/app/v1/operations/invite",
         "",
         std::nullopt,
         std::nullopt},
        {"bind",
         {{"bound", true}},
         [](OperationsRepository& r) { EXPECT_NO_THROW(runTask(r.bindInvite("Ab3dE9", kKey))); },
         "POST",
         "/app/v1/operations/invite/bind",
         "",
         kKey,
         R"({"code":"Ab3dE9"})"},
        {"bind answered with bound false",
         {{"bound", false}},
         [](OperationsRepository& r) { EXPECT_NO_THROW(runTask(r.bindInvite("Ab3dE9", kKey))); },
         "POST",
         "/app/v1/operations/invite/bind",
         "",
         kKey,
         R"({"code":"Ab3dE9"})"},
        {"claim",
         {{"awarded_seconds", 604800}},
         [](OperationsRepository& r) { EXPECT_EQ(runTask(r.claimInvite(kKey)), 604800); },
         "POST",
         "/app/v1/operations/invite/claim",
         "",
         kKey,
         "{}"},
        {"claim of nothing",
         {{"awarded_seconds", 0}},
         [](OperationsRepository& r) { EXPECT_EQ(runTask(r.claimInvite(kKey)), 0); },
         "POST",
         "/app/v1/operations/invite/claim",
         "",
         kKey,
         "{}"},
    };
    for (const auto& c : cases) {
        for (const bool withETag : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withETag ? " (with ETag)" : ""));
            OperationsRepositoryHarness h;
            const HTTPHeaders headers = withETag ? HTTPHeaders{{"ETag", "W/\"v1\""}} : HTTPHeaders{};
            h.transport.enqueue(H::envelope(0, c.data, "", headers));
            h.transport.enqueue(H::envelope(0, c.data));
            c.call(h.repository);
            c.call(h.repository);

            const auto sent = h.transport.requests();
            ASSERT_EQ(sent.size(), 2u);
            for (const auto& request : sent) {
                EXPECT_EQ(request.method, c.method);
                EXPECT_EQ(pathOf(request), std::string("/base") + c.path);
                EXPECT_EQ(request.url.hasQuery(), *c.query != '\0');
                EXPECT_EQ(queryOf(request), c.query);
                EXPECT_EQ(request.header("Idempotency-Key"), c.key);
                EXPECT_EQ(request.body, c.body);
                EXPECT_EQ(H::bearer(request), "Bearer A1");
                EXPECT_TRUE(request.header("X-Signature"));
                EXPECT_FALSE(request.header("If-None-Match"));
            }
        }
    }
}

// The body of a ticket write: an append carries the ticket id and never a
// title; title and text go out exactly as the caller gave them.
TEST(OperationsRepository, TicketWriteBody) {
    const struct {
        const char* name;
        std::optional<std::string> ticketId;
        std::optional<std::string> title;
        std::string text;
        const char* body;
    } cases[] = {
        {"new ticket", std::nullopt, "无法连接", "连不上", R"({"text":"连不上","title":"无法连接"})"},
        {"append drops the title", "t-1", "无法连接", "还是连不上", R"({"id":"t-1","text":"还是连不上"})"},
        {"append without a title", "t-1", std::nullopt, "好了", R"({"id":"t-1","text":"好了"})"},
        {"new ticket without a title", std::nullopt, std::nullopt, "只有内容", R"({"text":"只有内容"})"},
        {"nothing trimmed here", std::nullopt, " 标题 ", " 内容\n", R"({"text":" 内容\n","title":" 标题 "})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationsRepositoryHarness h;
        h.transport.enqueue(H::envelope(0, {{"id", c.ticketId.value_or("t-new")}, {"status", "pending"}}));
        const auto result = runTask(h.repository.writeTicket(c.ticketId, c.title, c.text, kKey));
        EXPECT_EQ(result, (OperationsTicketWriteResult{c.ticketId.value_or("t-new"), "pending"}));
        EXPECT_EQ(h.onlyRequest().body, c.body);
    }
}

// The first page goes out without "after"; each next cursor comes back as it
// was sent and goes out again unchanged, until an empty one ends the paging.
TEST(OperationsRepository, CursorsTravelUnchanged) {
    struct Pager {
        const char* name;
        const char* path;
        json lastData;  // a page with an empty next cursor
        std::function<QCoro::Task<std::string>(OperationsRepository&, std::string)> nextCursor;
    };
    const auto content = [](OperationsContentKind kind) {
        return [kind](OperationsRepository& r, std::string after) -> QCoro::Task<std::string> {
            co_return (co_await r.content(kind, std::move(after))).nextCursor;
        };
    };
    const json emptyPage = {{"items", json::array()}, {"next_cursor", ""}};
    const Pager pagers[] = {
        {"notices", "/base/app/v1/operations/content/notices", emptyPage, content(OperationsContentKind::Notices)},
        {"faqs", "/base/app/v1/operations/content/faqs", emptyPage, content(OperationsContentKind::Faqs)},
        {"campaigns", "/base/app/v1/operations/content/campaigns", emptyPage,
         content(OperationsContentKind::Campaigns)},
        {"tickets", "/base/app/v1/operations/tickets", ticketPage(),
         [](OperationsRepository& r, std::string after) -> QCoro::Task<std::string> {
             co_return (co_await r.tickets(std::move(after))).nextCursor;
         }},
    };
    // Opaque to the client: padding, reserved characters and non-ASCII text kept.
    const std::string cursor = " c:1/+ &=中 ";
    for (const auto& p : pagers) {
        SCOPED_TRACE(p.name);
        OperationsRepositoryHarness h;
        h.transport.enqueue(H::envelope(0, {{"items", json::array()}, {"next_cursor", cursor}}));
        h.transport.enqueue(H::envelope(0, p.lastData));

        const std::string second = runTask(p.nextCursor(h.repository, ""));
        EXPECT_EQ(second, cursor);
        EXPECT_EQ(runTask(p.nextCursor(h.repository, second)), "");

        const auto sent = h.transport.requests();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(pathOf(sent[0]), p.path);
        EXPECT_FALSE(sent[0].url.hasQuery());
        EXPECT_EQ(pathOf(sent[1]), p.path);
        EXPECT_EQ(queryOf(sent[1]), "after=%20c%3A1%2F%2B%20%26%3D%E4%B8%AD%20");
    }
}

// A notice id is one path segment whatever it holds; an id that would leave
// its segment (a dot segment) is refused before anything is sent.
TEST(OperationsRepository, NoticeIdIsOneEncodedSegment) {
    const std::pair<std::string, std::string> encoded[] = {
        {"a/b", "a%2Fb"},     {"x;y", "x%3By"}, {"q?r#s", "q%3Fr%23s"}, {"公告 1", "%E5%85%AC%E5%91%8A%201"},
        {"n:1@v2", "n:1@v2"},
    };
    for (const auto& [id, segment] : encoded) {
        SCOPED_TRACE(id);
        OperationsRepositoryHarness h;
        h.transport.enqueue(H::envelope(0, {{"read", true}}));
        runTask(h.repository.readNotice(id, kKey));
        EXPECT_EQ(pathOf(h.onlyRequest()), "/base/app/v1/operations/notices/" + segment + "/read");
    }
    for (const std::string id : {".", ".."}) {
        SCOPED_TRACE(id);
        OperationsRepositoryHarness h;
        const auto error = operationsRepositoryErrorOf([&] { runTask(h.repository.readNotice(id, kKey)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), DomainError::Kind::Unknown);
        EXPECT_EQ(h.transport.requestCount(), 0u);
    }
}

// The client resends within one call after a token refresh, a rejected
// timestamp or a replayed nonce: every attempt of a write carries the caller's
// key and the same body.
TEST(OperationsRepository, WritesResendWithTheCallersKey) {
    struct Write {
        const char* name;
        const char* path;
        std::function<QCoro::Task<void>(OperationsRepository&, std::string)> start;
    };
    const Write writes[] = {
        {"readNotice", "/base/app/v1/operations/notices/n-1/read",
         [](OperationsRepository& r, std::string key) -> QCoro::Task<void> { co_await r.readNotice("n-1", key); }},
        {"writeTicket", "/base/app/v1/operations/tickets",
         [](OperationsRepository& r, std::string key) -> QCoro::Task<void> {
             static_cast<void>(co_await r.writeTicket("t-1", std::nullopt, "还是连不上", key));
         }},
        {"bindInvite", "/base/app/v1/operations/invite/bind",
         [](OperationsRepository& r, std::string key) -> QCoro::Task<void> { co_await r.bindInvite("Ab3dE9", key); }},
        {"claimInvite", "/base/app/v1/operations/invite/claim",
         [](OperationsRepository& r, std::string key) -> QCoro::Task<void> {
             static_cast<void>(co_await r.claimInvite(key));
         }},
    };
    const json success[] = {
        {{"read", true}}, {{"id", "t-1"}, {"status", "pending"}}, {{"bound", true}}, {{"awarded_seconds", 86400}}};
    struct Script {
        const char* name;
        std::function<std::vector<HTTPReply>(H&)> before;  // the failures before the success
        std::size_t attempts;                              // requests to the write's own path
    };
    const Script scripts[] = {
        {"token refreshed",
         [](H& h) {
             return std::vector{H::failure(2001), h.tokenPair("A2")};
         },
         2},
        {"timestamp rejected", [](H&) { return std::vector{H::failure(2006)}; }, 2},
        {"nonce replayed", [](H&) { return std::vector{H::failure(2007)}; }, 2},
        {"timestamp, then nonce",
         [](H&) {
             return std::vector{H::failure(2006), H::failure(2007)};
         },
         3},
    };
    for (std::size_t i = 0; i < std::size(writes); ++i) {
        for (const auto& s : scripts) {
            SCOPED_TRACE(std::string(writes[i].name) + ", " + s.name);
            OperationsRepositoryHarness h;
            for (auto& reply : s.before(h)) h.transport.enqueue(std::move(reply));
            h.transport.enqueue(H::envelope(0, success[i]));
            runTask(writes[i].start(h.repository, "fedcba9876543210fedcba98"));

            std::vector<HTTPRequest> attempts;
            for (const auto& request : h.transport.requests()) {
                if (pathOf(request) == writes[i].path) attempts.push_back(request);
            }
            ASSERT_EQ(attempts.size(), s.attempts);
            for (const auto& attempt : attempts) {
                EXPECT_EQ(attempt.header("Idempotency-Key"), "fedcba9876543210fedcba98");
                EXPECT_EQ(attempt.body, attempts.front().body);
            }
            EXPECT_NE(attempts.back().header("X-Nonce"), attempts.front().header("X-Nonce"));
        }
    }
}

// None of the endpoints is conditional: a 304 is a decoding failure, and it is
// not resent.
TEST(OperationsRepository, NotModifiedIsDecodingAndNothingIsResent) {
    for (const auto& call : everyCall()) {
        SCOPED_TRACE(call.name);
        OperationsRepositoryHarness h;
        h.transport.enqueueReply(304, "", {{"ETag", "\"v1\""}});
        EXPECT_EQ(operationsRepositoryErrorOf([&] { runTask(call.start(h.repository, {})); }), DomainError::decoding());
        EXPECT_EQ(h.transport.requestCount(), 1u);
    }
}

// What the client throws reaches the caller as it is: no retry, no wrapping.
TEST(OperationsRepository, FailuresPassUnchanged) {
    struct Failure {
        const char* name;
        std::function<void(test::ScriptedHTTPTransport&)> script;
        DomainError error;
    };
    const Failure failures[] = {
        {"business code", [](auto& t) { t.enqueue(H::envelope(3912, nullptr, "key reused")); },
         domainError(APIErrorCode::TicketIdempotencyKeyReused)},
        {"invitation refused", [](auto& t) { t.enqueue(H::envelope(3803)); },
         domainError(APIErrorCode::InviteAlreadyBound)},
        {"rate limited with a reason",
         [](auto& t) {
             t.enqueue(H::envelope(2011, {{"details", {{"reason", "burst"}}}}, "", {{"Retry-After", "30"}}));
         },
         DomainError::rateLimited(30, "burst")},
        {"code outside the table", [](auto& t) { t.enqueue(H::envelope(1234, nullptr, "  内容过长 ")); },
         DomainError::validation("内容过长")},
        {"upgrade required", [](auto& t) { t.enqueue(H::envelope(2012)); }, DomainError::upgradeRequired()},
        {"not an envelope", [](auto& t) { t.enqueueReply(503, "<html>busy</html>"); },
         DomainError::server(503, "服务暂时不可用，请稍后再试")},
        {"transport failure", [](auto& t) { t.enqueueError(TransportError(TransportError::Kind::Timeout, "slow")); },
         DomainError::network()},
        {"success without data", [](auto& t) { t.enqueue(H::envelope(0)); }, DomainError::decoding()},
        {"success with data of another shape",
         [](auto& t) {
             t.enqueue(H::envelope(0, {{"other", 1}}));
         },
         DomainError::decoding()},
    };
    for (const auto& call : everyCall()) {
        for (const auto& f : failures) {
            SCOPED_TRACE(std::string(call.name) + ": " + f.name);
            OperationsRepositoryHarness h;
            f.script(h.transport);
            EXPECT_EQ(operationsRepositoryErrorOf([&] { runTask(call.start(h.repository, {})); }), f.error);
            EXPECT_EQ(h.transport.requestCount(), 1u);
            EXPECT_EQ(h.transport.pendingOutcomes(), 0u);
        }
        SCOPED_TRACE(std::string(call.name) + ": no session");
        OperationsRepositoryHarness h(/*signedIn=*/false);
        EXPECT_EQ(operationsRepositoryErrorOf([&] { runTask(call.start(h.repository, {})); }),
                  DomainError::unauthenticated());
        EXPECT_EQ(h.transport.requestCount(), 0u);
    }
}

// One item the record cannot read loses the whole page.
TEST(OperationsRepository, OneBadItemLosesThePage) {
    json badNotice = noticeItem();
    badNotice.erase("version");
    json badTickets = ticketPage();
    badTickets["items"][0]["data"]["messages"][1].erase("at");
    {
        OperationsRepositoryHarness h;
        h.transport.enqueue(H::envelope(0, {{"items", {noticeItem(), badNotice}}, {"next_cursor", "c"}}));
        EXPECT_EQ(operationsRepositoryErrorOf([&] { runTask(h.repository.content(OperationsContentKind::Faqs, "")); }),
                  DomainError::decoding());
    }
    {
        OperationsRepositoryHarness h;
        h.transport.enqueue(H::envelope(0, badTickets));
        EXPECT_EQ(operationsRepositoryErrorOf([&] { runTask(h.repository.tickets("")); }), DomainError::decoding());
    }
}

// Cancelling the caller's token aborts the send: the call ends with the
// cancellation, not with a DomainError.
TEST(OperationsRepository, CancellationEndsTheCall) {
    for (const auto& call : everyCall()) {
        SCOPED_TRACE(call.name);
        OperationsRepositoryHarness h;
        auto held = h.transport.enqueueHeld(H::envelope(0, {{"read", true}}));
        CancelSource source;
        auto task = call.start(h.repository, source.token());
        ASSERT_TRUE(test::spinUntil([&] { return held->isWaiting(); }));
        source.cancel();
        EXPECT_THROW(runTask(std::move(task)), CancelledError);
        EXPECT_TRUE(held->wasCancelled());
    }
}

}  // namespace
}  // namespace qiv
