#include "LocalBackendHarness.h"

#include "CoreKit/Digest.h"
#include "CoreKit/HMACSigner.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/Repositories/OperationsRepositoryImpl.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using json = nlohmann::json;
using test::LocalHTTPServer;
using test::ReceivedRequest;
using test::runTask;
using test::ServerReply;

// The repository over the client and the real Qt transport, against a local
// backend, with a signed-in session.
struct Backend : test::LocalBackend {
    OperationsRepositoryImpl repository{client};

    static ServerReply data(const json& payload) {
        return ServerReply{200, {}, json{{"code", 0}, {"msg", ""}, {"data", payload}}.dump(), {}, {}, {}};
    }
};

json item(const std::string& id) {
    return {{"id", id},
            {"version", 1},
            {"updated_at", "2024-03-01T08:00:00.000Z"},
            {"data", {{"title", "如何连接"}, {"body", "点击连接"}, {"status", "published"}, {"category", "system"}}}};
}

// Content and ticket pages: the first page without "after", the next one with
// the cursor the server gave, encoded as one query value.
TEST(OperationsRepositoryEndToEnd, PagesFollowTheServersCursor) {
    Backend b;
    b.server.on("GET", "/app/v1/operations/content/faqs", [](const ReceivedRequest& request) {
        if (request.query.empty()) return Backend::data({{"items", {item("faq-1")}}, {"next_cursor", "p2/+ ="}});
        return Backend::data({{"items", {item("faq-2")}}, {"next_cursor", ""}});
    });
    b.server.on("GET", "/app/v1/operations/tickets", [](const ReceivedRequest&) {
        return Backend::data({{"items", json::array()}, {"next_cursor", ""}});
    });

    const auto first = runTask(b.repository.content(OperationsContentKind::Faqs, ""));
    ASSERT_EQ(first.items.size(), 1u);
    EXPECT_EQ(first.items[0].id, "faq-1");
    EXPECT_EQ(first.nextCursor, "p2/+ =");
    const auto second = runTask(b.repository.content(OperationsContentKind::Faqs, first.nextCursor));
    ASSERT_EQ(second.items.size(), 1u);
    EXPECT_EQ(second.items[0].id, "faq-2");
    EXPECT_FALSE(second.hasMore());
    EXPECT_EQ(runTask(b.repository.tickets("")), (OperationsTicketPage{{}, ""}));

    const auto requests = b.server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query, "");
    EXPECT_EQ(requests[1].query, "after=p2%2F%2B%20%3D");
    EXPECT_EQ(requests[2].query, "");
    b.expectSigned(requests);
}

// A notice id holding "/" and ";" stays one path segment on the wire.
TEST(OperationsRepositoryEndToEnd, NoticeReadWithAnEncodedId) {
    Backend b;
    b.server.on("POST", "/app/v1/operations/notices/a%2Fb%3Bc/read", [](const ReceivedRequest&) {
        return Backend::data({{"read", false}});
    });

    runTask(b.repository.readNotice("a/b;c", "0123456789abcdef01234567"));

    const auto requests = b.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Idempotency-Key"), "0123456789abcdef01234567");
    EXPECT_EQ(requests[0].body, "{}");
    b.expectSigned(requests);
}

// A ticket write whose token expired: refreshed once, resent with the new
// token and the same key and body.
TEST(OperationsRepositoryEndToEnd, TicketWriteResentAfterARefreshKeepsItsKey) {
    Backend b;
    b.server.on("POST", "/app/v1/operations/tickets", [](const ReceivedRequest& request) {
        if (request.header("Authorization") == "Bearer A1") {
            return ServerReply{200, {}, json{{"code", 2001}, {"msg", "expired"}}.dump(), {}, {}, {}};
        }
        return Backend::data({{"id", "t-1"}, {"status", "pending"}});
    });
    b.server.on("POST", "/app/v1/auth/refresh", [](const ReceivedRequest&) {
        return Backend::data({{"access_token", "A2"},
                              {"access_expires_at", "2099-01-01T00:00:00.000Z"},
                              {"refresh_token", "R2"},
                              {"refresh_expires_at", "2099-02-01T00:00:00.000Z"}});
    });

    const auto result =
        runTask(b.repository.writeTicket("t-1", "忽略的标题", "还是连不上", "fedcba9876543210fedcba98"));
    EXPECT_EQ(result, (OperationsTicketWriteResult{"t-1", "pending"}));

    const auto requests = b.server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "/app/v1/auth/refresh");
    for (const auto* write : {&requests[0], &requests[2]}) {
        EXPECT_EQ(write->path, "/app/v1/operations/tickets");
        EXPECT_EQ(write->header("Idempotency-Key"), "fedcba9876543210fedcba98");
        EXPECT_EQ(write->body, R"({"id":"t-1","text":"还是连不上"})");
    }
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer A2");
    b.expectSigned(requests);
}

// The invitation read, bound and claimed; only the two writes carry a key.
TEST(OperationsRepositoryEndToEnd, InvitationReadBoundAndClaimed) {
    Backend b;
    b.server.on("GET", "/app/v1/operations/invite", [](const ReceivedRequest&) {
        return Backend::data(
            {{"code", "Ab3dE9"}, {"invited_count", 3}, {"count_capped", false}, {"campaigns", {item("camp-1")}}});
    });
    b.server.on("POST", "/app/v1/operations/invite/bind", [](const ReceivedRequest&) {
        return Backend::data({{"bound", true}});
    });
    b.server.on("POST", "/app/v1/operations/invite/claim", [](const ReceivedRequest&) {
        return Backend::data({{"awarded_seconds", 259200}});
    });

    const auto invite = runTask(b.repository.invite());
    EXPECT_EQ(invite.code, "Ab3dE9");
    EXPECT_EQ(invite.invitedCount, 3);
    ASSERT_EQ(invite.campaigns.size(), 1u);
    EXPECT_EQ(invite.campaigns[0].id, "camp-1");
    runTask(b.repository.bindInvite("Xy7Kq2", "aaaaaaaaaaaaaaaaaaaaaaaa"));
    EXPECT_EQ(runTask(b.repository.claimInvite("bbbbbbbbbbbbbbbbbbbbbbbb")), 259200);

    const auto requests = b.server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].header("Idempotency-Key"));
    EXPECT_FALSE(requests[0].header("If-None-Match"));
    EXPECT_EQ(requests[1].body, R"({"code":"Xy7Kq2"})");
    EXPECT_EQ(requests[1].header("Idempotency-Key"), "aaaaaaaaaaaaaaaaaaaaaaaa");
    EXPECT_EQ(requests[2].body, "{}");
    EXPECT_EQ(requests[2].header("Idempotency-Key"), "bbbbbbbbbbbbbbbbbbbbbbbb");
    b.expectSigned(requests);
}

}  // namespace
}  // namespace qiv
