#include "APIClientTestSupport.h"

#include "DataKit/API/Endpoints/AuthEndpoints.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using test::APIClientFixture;
using test::APIClientHarness;
using test::errorKindOf;
using test::runTask;
using APIClientBoundSendKind = DomainError::Kind;
using Bound = APIClient::BoundResult<EmptyData>;

Endpoint<EmptyData> logoutEndpoint() {
    APIClientHarness::TestEndpoint endpointSpec = APIClientHarness::testEndpoint();
    endpointSpec.description.operationId = "logout";
    endpointSpec.description.method = HTTPMethod::Post;
    endpointSpec.description.path = "/app/v1/auth/logout";
    return Endpoint<EmptyData>(endpointSpec.description, std::move(endpointSpec.call));
}

TEST(APIClientBoundSend, OutcomesByReply) {
    struct Case {
        const char* name;
        std::vector<std::function<void(test::ScriptedHTTPTransport&)>> script;
        Bound::Kind kind;
        std::optional<APIClientBoundSendKind> error;
        std::int64_t code;
        std::size_t requests;
    };
    using T = test::ScriptedHTTPTransport;
    const auto reply = [](HTTPReply r) { return [r](T& t) { t.enqueue(r); }; };
    const auto error = [](TransportError::Kind k) { return [k](T& t) { t.enqueueError(TransportError(k, "x")); }; };
    const Case cases[] = {
        {"code 0 without data", {reply(APIClientHarness::envelope(0))}, Bound::Kind::Value, std::nullopt, 0, 1},
        {"timeout after writing",
         {error(TransportError::Kind::Timeout)},
         Bound::Kind::Unknown,
         APIClientBoundSendKind::Network,
         0,
         1},
        {"request never formed",
         {error(TransportError::Kind::InvalidRequest)},
         Bound::Kind::NotSent,
         APIClientBoundSendKind::Network,
         0,
         1},
        {"502 HTML",
         {reply(HTTPReply{502, {}, "<html/>"})},
         Bound::Kind::Unknown,
         APIClientBoundSendKind::Server,
         0,
         1},
        {"429 without envelope",
         {reply(HTTPReply{429, {{"Retry-After", "9"}}, ""})},
         Bound::Kind::Unknown,
         APIClientBoundSendKind::RateLimited,
         0,
         1},
        {"304 is not an envelope here",
         {reply(HTTPReply{304, {}, ""})},
         Bound::Kind::Unknown,
         APIClientBoundSendKind::Decoding,
         0,
         1},
        {"2001 is a plain server error",
         {reply(APIClientHarness::failure(2001, "why"))},
         Bound::Kind::ServerError,
         APIClientBoundSendKind::SessionExpired,
         2001,
         1},
        {"2006 twice",
         {reply(APIClientHarness::failure(2006)), reply(APIClientHarness::failure(2006))},
         Bound::Kind::ServerError,
         APIClientBoundSendKind::Server,
         2006,
         2},
        {"2006, 2007, 2007",
         {reply(APIClientHarness::failure(2006)), reply(APIClientHarness::failure(2007)),
          reply(APIClientHarness::failure(2007))},
         Bound::Kind::ServerError,
         APIClientBoundSendKind::Server,
         2007,
         3},
        {"code outside the table",
         {reply(APIClientHarness::envelope(3999))},
         Bound::Kind::ServerError,
         APIClientBoundSendKind::Business,
         3999,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        APIClientHarness h;
        h.signIn("A1");
        for (const auto& step : c.script) step(h.transport);
        const Bound result = runTask(h.client.sendBound(logoutEndpoint(), *h.store.current()));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.error ? std::optional(result.error->kind()) : std::nullopt, c.error);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(h.transport.requestCount(), c.requests);
        EXPECT_EQ(h.store.current()->accessToken, "A1") << "the stored session is never touched";
        EXPECT_TRUE(h.emitted.empty());
        EXPECT_EQ(h.client.refresher().refreshCount(), 0);
    }
}

TEST_F(APIClientFixture, BoundSendRefusesAnotherSessionAndCarriesTheReason) {
    signIn("A1");
    const StoredSession mine = *store.current();
    signIn("B1", "u2");
    const Bound refused = runTask(client.sendBound(logoutEndpoint(), mine));
    EXPECT_EQ(refused.kind, Bound::Kind::NotSent);
    EXPECT_EQ(refused.error->kind(), APIClientBoundSendKind::SessionChanged);
    EXPECT_EQ(transport.requestCount(), 0u);

    transport.enqueue(failure(1002, "email_invalid"));
    const Bound rejected = runTask(client.sendBound(logoutEndpoint(), *store.current()));
    EXPECT_EQ(rejected.kind, Bound::Kind::ServerError);
    EXPECT_EQ(rejected.code, 1002);
    EXPECT_EQ(rejected.error->kind(), APIClientBoundSendKind::Validation);
    EXPECT_EQ(rejected.error->reason(), "email_invalid");
    EXPECT_EQ(rejected.reason, "email_invalid");
    EXPECT_EQ(transport.requests().back().header("Authorization"), "Bearer B1");
}

TEST_F(APIClientFixture, BoundRefreshReadsTheTokenPair) {
    signIn("A1");
    transport.enqueue(tokenPair("A2"));
    const auto result = runTask(client.sendBound(
        APIEndpoints::refresh(RefreshRequestDTO{"R-u1"}, false, SessionStore::fingerprint("A1")), *store.current()));
    ASSERT_EQ(result.kind, APIClient::BoundResult<TokenPairDTO>::Kind::Value);
    EXPECT_EQ(result.value->accessToken, "A2");
    EXPECT_EQ(storedToken(), "A1") << "the bound send never stores tokens itself";
}

// A reply over the transport's size cap is an answer that cannot be used:
// a decoding failure, and for the bound send an outcome it cannot know.
TEST_F(APIClientFixture, AnOversizedReplyIsADecodingFailureThatChangesNothing) {
    signIn("A1");
    const auto tooLarge = [] { return TransportError(TransportError::Kind::ReplyTooLarge, "响应过大"); };
    transport.enqueueError(tooLarge());
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(logoutEndpoint())); }), APIClientBoundSendKind::Decoding);
    EXPECT_EQ(storedToken(), "A1");

    transport.enqueueError(tooLarge());
    const Bound bound = runTask(client.sendBound(logoutEndpoint(), *store.current()));
    EXPECT_EQ(bound.kind, Bound::Kind::Unknown);
    EXPECT_EQ(bound.error->kind(), APIClientBoundSendKind::Decoding);

    transport.enqueueError(TransportError(TransportError::Kind::InvalidRequest, "bad header"));
    EXPECT_EQ(runTask(client.sendBound(logoutEndpoint(), *store.current())).kind, Bound::Kind::NotSent);
    EXPECT_EQ(storedToken(), "A1");
}

// A reply that comes after the client went is not read: the request may have
// reached the server, so the outcome is unknown.
TEST(APIClientLifetime, ABoundReplyAfterTheClientWentIsUnknown) {
    APIClientHarness h;
    h.signIn("A1", "u1", std::chrono::hours(1));
    auto client = std::make_unique<APIClient>(APIClientHarness::configuration(), h.transport, h.store, h.identity,
                                              h.offset, h.events);
    const auto held = h.transport.enqueueHeld(APIClientHarness::envelope(0));
    auto outcome = std::make_shared<std::optional<Bound>>();
    (void)[](QCoro::Task<Bound> task, std::shared_ptr<std::optional<Bound>> outcome) -> QCoro::Task<void> {
        *outcome = co_await std::move(task);
    }(client->sendBound(logoutEndpoint(), *h.store.current()), outcome);
    ASSERT_TRUE(test::spinUntil([&] { return held->isWaiting(); }));
    client.reset();
    held->release();
    ASSERT_TRUE(test::spinUntil([&] { return outcome->has_value(); }));
    EXPECT_EQ((*outcome)->kind, Bound::Kind::Unknown);
    EXPECT_EQ((*outcome)->error->kind(), APIClientBoundSendKind::Network);
    EXPECT_EQ(h.storedToken(), "A1");
}

}  // namespace
}  // namespace qiv
