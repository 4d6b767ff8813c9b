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

json operationsRepositoryItem(const std::string& id) {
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
        if (request.query.empty())
            return Backend::data({{"items", {operationsRepositoryItem("faq-1")}}, {"next_cursor", "p2/+ ="}});
        return Backend::data({{"items", {operationsRepositoryItem("faq-2")}}, {"next_cursor", ""}});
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

// The repository against the development backend, signed in to a new
// device account.
struct DevBackendOperations : test::DevBackendTest {
    OperationsRepositoryImpl repository{client};
};

// The backend's own pages, followed to the end through its cursors.
TEST_F(DevBackendOperations, ContentPagesToTheEnd) {
    std::vector<std::string> ids;
    std::string cursor;
    for (int page = 0; page < 4; ++page) {
        const auto result = runTask(repository.content(OperationsContentKind::Notices, cursor));
        for (const auto& notice : result.items) ids.push_back(notice.id);
        cursor = result.nextCursor;
        if (!result.hasMore()) break;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"n-1005", "n-1004", "n-1003", "n-1002", "n-1001"}));
    EXPECT_EQ(backend->requests().size(), 2u) << "three to a page";
}

// A ticket message whose token expired: refreshed once, resent with the new
// token and the same key and body; the backend keeps the message once.
TEST_F(DevBackendOperations, TicketWriteResentAfterARefreshKeepsItsKey) {
    const auto opened =
        runTask(repository.writeTicket(std::nullopt, "连接问题", "东京节点连不上", "0123456789abcdef01234567"));
    EXPECT_EQ(opened.status, "open");
    backend->expireAccessTokens();

    const auto result =
        runTask(repository.writeTicket(opened.id, "忽略的标题", "还是连不上", "fedcba9876543210fedcba98"));
    EXPECT_EQ(result.id, opened.id);

    const auto requests = backend->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].path, "/app/v1/auth/refresh");
    for (const auto* write : {&requests[1], &requests[3]}) {
        EXPECT_EQ(write->path, "/app/v1/operations/tickets");
        EXPECT_EQ(write->header("Idempotency-Key"), "fedcba9876543210fedcba98");
        EXPECT_EQ(write->body, R"({"id":")" + opened.id + R"(","text":"还是连不上"})");
    }
    EXPECT_NE(requests[3].header("Authorization"), requests[1].header("Authorization"));
    const auto tickets = runTask(repository.tickets(""));
    ASSERT_EQ(tickets.items.size(), 1u);
    EXPECT_EQ(tickets.items[0].messages.size(), 3u) << "the question, the automatic answer, the follow-up";
}

// The invitation read, bound and claimed; only the two writes carry a key.
TEST_F(DevBackendOperations, InvitationReadBoundAndClaimed) {
    const auto invite = runTask(repository.invite());
    EXPECT_FALSE(invite.code.empty());
    EXPECT_EQ(invite.invitedCount, 0);
    ASSERT_EQ(invite.campaigns.size(), 1u);
    EXPECT_EQ(invite.campaigns[0].id, "c-01");
    runTask(repository.bindInvite("QIVDM1", "aaaaaaaaaaaaaaaaaaaaaaaa"));
    EXPECT_EQ(runTask(repository.claimInvite("bbbbbbbbbbbbbbbbbbbbbbbb")), 604800);

    const auto requests = backend->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].header("Idempotency-Key"));
    EXPECT_FALSE(requests[0].header("If-None-Match"));
    EXPECT_EQ(requests[1].body, R"({"code":"QIVDM1"})");
    EXPECT_EQ(requests[1].header("Idempotency-Key"), "aaaaaaaaaaaaaaaaaaaaaaaa");
    EXPECT_EQ(requests[2].body, "{}");
    EXPECT_EQ(requests[2].header("Idempotency-Key"), "bbbbbbbbbbbbbbbbbbbbbbbb");
    try {
        runTask(repository.bindInvite("QIVFL2", "cccccccccccccccccccccccc"));
        ADD_FAILURE() << "a second inviter was bound";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.serverCode(), 3803);
    }
}

}  // namespace
}  // namespace qiv
