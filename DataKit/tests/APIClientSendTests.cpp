#include "APIClientTestSupport.h"

#include "CoreKit/Async/WhenAll.h"
#include "DataKit/Records/AuthRecords.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QRegularExpression>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::APIClientFixture;
using test::APIClientHarness;
using test::ProfileRecord;
using test::runTask;
using APIClientSendKind = DomainError::Kind;

using test::errorKindOf;

// Each case: the replies in order, then what the call gives and how many requests went out.
TEST(APIClientConditionalSend, ReplySequences) {
    struct Case {
        const char* name;
        std::function<std::vector<HTTPReply>(APIClientHarness&)> replies;
        std::optional<APIClientSendKind> error;  // none: the record
        std::size_t requests;
        std::vector<SessionInvalidationReason> events;
        bool sessionKept;
    };
    using H = APIClientHarness;
    const Case cases[] = {
        {"success", [](H&) { return std::vector{H::ok()}; }, std::nullopt, 1, {}, true},
        {"2001 refreshes once and resends",
         [](H& h) {
             return std::vector{H::failure(2001), h.tokenPair("A2"), H::ok()};
         },
         std::nullopt,
         3,
         {},
         true},
        {"2001 after the refresh goes to invalidation",
         [](H& h) {
             return std::vector{H::failure(2001), h.tokenPair("A2"), H::failure(2001)};
         },
         APIClientSendKind::SessionExpired,
         3,
         {SessionInvalidationReason::SessionExpired},
         false},
        {"2006 twice: one resend",
         [](H&) {
             return std::vector{H::failure(2006), H::failure(2006)};
         },
         APIClientSendKind::Server,
         2,
         {},
         true},
        {"2006, 2007, 2006: two resends",
         [](H&) {
             return std::vector{H::failure(2006), H::failure(2007), H::failure(2006)};
         },
         APIClientSendKind::Server,
         3,
         {},
         true},
        {"2007 twice: one resend",
         [](H&) {
             return std::vector{H::failure(2007), H::failure(2007)};
         },
         APIClientSendKind::Server,
         2,
         {},
         true},
        {"304 not expected",
         [](H&) {
             return std::vector{HTTPReply{304, {}, ""}};
         },
         APIClientSendKind::Decoding,
         1,
         {},
         true},
        {"502 HTML page",
         [](H&) {
             return std::vector{HTTPReply{502, {}, "<html>bad gateway</html>"}};
         },
         APIClientSendKind::Server,
         1,
         {},
         true},
        {"200 not JSON",
         [](H&) {
             return std::vector{HTTPReply{200, {}, "hello"}};
         },
         APIClientSendKind::Decoding,
         1,
         {},
         true},
        {"429 without envelope",
         [](H&) {
             return std::vector{HTTPReply{429, {{"Retry-After", " 7 "}}, ""}};
         },
         APIClientSendKind::RateLimited,
         1,
         {},
         true},
        {"500 with a success envelope",
         [](H&) {
             return std::vector{H::envelope(0, {{"uid", "u1"}}, "", {}, 500)};
         },
         std::nullopt,
         1,
         {},
         true},
        {"code outside the table",
         [](H&) { return std::vector{H::envelope(3999)}; },
         APIClientSendKind::Business,
         1,
         {},
         true},
        {"2009 bans",
         [](H&) { return std::vector{H::failure(2009)}; },
         APIClientSendKind::AccountBanned,
         1,
         {SessionInvalidationReason::AccountBanned},
         false},
        {"2008 revokes",
         [](H&) { return std::vector{H::failure(2008, "kicked")}; },
         APIClientSendKind::DeviceRevoked,
         1,
         {SessionInvalidationReason::DeviceRevoked},
         false},
        {"0 with a payload that does not read",
         [](H&) {
             return std::vector{H::envelope(0, {{"name", "x"}})};
         },
         APIClientSendKind::Decoding,
         1,
         {},
         true},
        {"0 without data for a record",
         [](H&) { return std::vector{H::envelope(0)}; },
         APIClientSendKind::Decoding,
         1,
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        APIClientHarness h;
        h.signIn("A1");
        for (auto& reply : c.replies(h)) h.transport.enqueue(std::move(reply));
        std::optional<ProfileRecord> record;
        const auto error = errorKindOf([&] { record = runTask(h.client.send(H::profile())); });
        EXPECT_EQ(error, c.error);
        if (!c.error) {
            ASSERT_TRUE(record);
            EXPECT_EQ(record->uid, "u1");
        }
        EXPECT_EQ(h.transport.requestCount(), c.requests);
        EXPECT_EQ(h.transport.pendingOutcomes(), 0u);
        EXPECT_EQ(h.emitted, c.events);
        EXPECT_EQ(h.store.current().has_value(), c.sessionKept);
    }
}

TEST_F(APIClientFixture, SuccessGivesTheRecordAndTheBareEntityTagAndSendsTheCommonHeaders) {
    signIn("A1");
    transport.enqueue(ok("u1", {{"ETag", " W/\"abc\" "}, {"X-Server-Time", " 1704067205000 "}}));
    const APIResult<ProfileRecord> result = runTask(client.sendConditional(profile()));
    ASSERT_FALSE(result.isNotModified());
    EXPECT_EQ(result.record(), (ProfileRecord{"u1", "名字"}));
    EXPECT_EQ(result.etag(), "abc");
    EXPECT_EQ(offset.offsetMilliseconds(), 5000);

    const HTTPRequest request = transport.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url.toString(), QStringLiteral("https://api.example.com/base/app/v1/me"));
    EXPECT_DOUBLE_EQ(request.timeoutSeconds, 20);
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"X-Device-Id", "X-Platform", "X-App-Version", "X-App-Build",
                                               "X-OS-Version", "Accept-Language", "X-Request-Id", "Content-Type",
                                               "Accept", "Authorization", "X-Timestamp", "X-Nonce", "X-Signature"}));
    EXPECT_EQ(request.header("X-Device-Id"), identity.credentials().deviceId);
    EXPECT_EQ(request.header("X-Platform"), "macos");
    EXPECT_EQ(request.header("X-App-Build"), "45");
    EXPECT_EQ(request.header("Content-Type"), "application/json") << "also on a GET";
    EXPECT_EQ(request.header("Authorization"), "Bearer A1");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(QString::fromStdString(*request.header("X-Request-Id")))
                    .hasMatch());
    EXPECT_EQ(request.body, std::nullopt);
}

TEST_F(APIClientFixture, SignatureCoversMethodPathTimestampNonceAndBody) {
    signIn("A1");
    transport.enqueue(ok());
    runTask(client.send(profile()));
    const HTTPRequest request = transport.requests().at(0);
    const std::string text =
        RequestSigner::stringToSign("GET", "/base/app/v1/me", std::stoll(*request.header("X-Timestamp")),
                                    *request.header("X-Nonce"), RequestSigner::bodyHash(""));
    EXPECT_EQ(request.header("X-Signature"), RequestSigner::signature(text, identity.credentials().deviceKey));
    EXPECT_EQ(std::stoll(*request.header("X-Timestamp")), offset.correctedNowMs());
}

TEST_F(APIClientFixture, RefreshRequestIsUnauthenticatedSignedAndCarriesTheRefreshToken) {
    signIn("A1");
    transport.enqueue(failure(2001));
    transport.enqueue(tokenPair("A2"));
    transport.enqueue(ok());
    runTask(client.send(profile()));
    const auto requests = transport.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer A1");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].url.path(), QStringLiteral("/base/app/v1/auth/refresh"));
    EXPECT_EQ(requests[1].header("Authorization"), std::nullopt);
    EXPECT_TRUE(requests[1].header("X-Signature").has_value());
    EXPECT_EQ(requests[1].body, R"({"refresh_token":"R-u1"})");
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer A2");
    EXPECT_EQ(storedToken(), "A2");
    EXPECT_EQ(client.refresher().refreshCount(), 1);
}

TEST_F(APIClientFixture, TenRequestsWithAnExpiringTokenShareOneRefresh) {
    signIn("A1", "u1", 20s);  // inside the 30 s leeway
    auto held = transport.enqueueHeld(tokenPair("A2"));
    transport.setHandler([](const HTTPRequest& request) {
        EXPECT_EQ(request.header("Authorization"), "Bearer A2");
        return APIClientHarness::ok();
    });
    std::vector<QCoro::Task<ProfileRecord>> calls;
    for (int i = 0; i < 10; ++i) calls.push_back(client.send(profile()));
    EXPECT_EQ(transport.requestCount(), 1u) << "only the refresh is out";
    held->release();
    EXPECT_EQ(runTask(whenAll(std::move(calls))).size(), 10u);
    EXPECT_EQ(transport.requestCount(), 11u);
    EXPECT_EQ(client.refresher().refreshCount(), 1);
}

TEST_F(APIClientFixture, ProactiveRefreshRespectsTheLeewayAndAnExpiredRefreshToken) {
    signIn("A1", "u1", 40s);
    transport.enqueue(ok());
    runTask(client.send(profile()));
    EXPECT_EQ(transport.requestCount(), 1u) << "40 s left: no refresh";

    StoredSession stale = session("A9", "u1", 10s);
    stale.refreshExpiresAt = clock.now() - 1s;
    store.save(stale);
    transport.enqueue(ok());
    runTask(client.send(profile()));
    EXPECT_EQ(transport.requests().back().header("Authorization"), "Bearer A9");

    // A refresh that fails with a network error leaves the request to go out with its token.
    signIn("A3", "u1", 10s);
    transport.enqueueError(TransportError(TransportError::Kind::CannotConnect, "refused"));
    transport.enqueue(ok());
    runTask(client.send(profile()));
    EXPECT_EQ(transport.requests().back().header("Authorization"), "Bearer A3");
}

TEST_F(APIClientFixture, RefreshAnswered2003ClearsTheSessionAndEmitsOnce) {
    signIn("A1", "u1", 10s);
    transport.enqueue(failure(2003));
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile())); }), APIClientSendKind::SessionExpired);
    EXPECT_EQ(emitted, (std::vector{SessionInvalidationReason::SessionExpired}));
    EXPECT_FALSE(store.current());
    EXPECT_EQ(transport.requestCount(), 1u);
}

TEST_F(APIClientFixture, NewTokensAreDroppedWhenTheSessionChangedDuringTheRefresh) {
    signIn("A1", "u1", 10s);
    auto held = transport.enqueueHeld(tokenPair("A2"));
    test::LogCapture logs;
    auto call = client.send(profile());
    ASSERT_TRUE(store.clearTokens(SessionStore::fingerprint("A1"), std::nullopt, std::nullopt));  // a logout completes
    held->release();
    EXPECT_EQ(errorKindOf([&] { runTask(std::move(call)); }), APIClientSendKind::SessionChanged);
    EXPECT_TRUE(logs.contains(QStringLiteral("刷新期间会话已变化，丢弃旧会话的新令牌")));
    EXPECT_FALSE(store.current());
}

TEST_F(APIClientFixture, ReplyAfterARefreshByAnotherTaskResendsOnceWithTheNewToken) {
    signIn("A1");
    APIClientHarness::TestEndpoint noRefresh = testEndpoint();
    noRefresh.description.allowsTokenRefresh = false;
    auto held = transport.enqueueHeld(failure(2001));
    transport.enqueue(ok());
    auto call = client.send(profile(noRefresh));
    ASSERT_TRUE(store.updateTokens(TokenPairDTO{"A2", clock.now() + 1h, "R2", clock.now() + 720h},
                                   SessionStore::fingerprint("A1")));
    held->release();
    EXPECT_EQ(runTask(std::move(call)).uid, "u1");
    EXPECT_EQ(transport.requests().back().header("Authorization"), "Bearer A2");
    EXPECT_EQ(storedToken(), "A2") << "the newer session survives";
    EXPECT_TRUE(emitted.empty());
}

TEST_F(APIClientFixture, ReplyAfterASwitchToAnotherAccountGivesUp) {
    signIn("A1", "u1");
    APIClientHarness::TestEndpoint noRefresh = testEndpoint();
    noRefresh.description.allowsTokenRefresh = false;
    auto held = transport.enqueueHeld(failure(2001));
    test::LogCapture logs;
    auto call = client.send(profile(noRefresh));
    signIn("B1", "u2");
    held->release();
    EXPECT_EQ(errorKindOf([&] { runTask(std::move(call)); }), APIClientSendKind::SessionChanged);
    EXPECT_TRUE(logs.contains(QStringLiteral("请求发出后会话已换成其他账号或已结束，放弃：code=2001")));
    EXPECT_EQ(storedToken(), "B1");
}

TEST_F(APIClientFixture, GenerationBoundRequestDiscardsEvenASuccessAfterSignOutAndIn) {
    signIn("A1", "u1");
    APIClientHarness::TestEndpoint bound = testEndpoint();
    bound.description.bindsSessionGeneration = true;
    auto held = transport.enqueueHeld(ok());
    auto call = client.send(profile(bound));
    ASSERT_TRUE(store.clearTokens(SessionStore::fingerprint("A1"), std::nullopt, std::nullopt));
    signIn("A1-again", "u1");
    held->release();
    EXPECT_EQ(errorKindOf([&] { runTask(std::move(call)); }), APIClientSendKind::SessionChanged);
}

TEST_F(APIClientFixture, ExplicitBindingToAnotherAccount) {
    signIn("B1", "u2");
    APIClientHarness::TestEndpoint required = testEndpoint();
    required.call.binding.accountId = "u1";
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile(required))); }), APIClientSendKind::SessionChanged);
    EXPECT_EQ(transport.requestCount(), 0u) << "refused before anything is sent";

    APIClientHarness::TestEndpoint optional = testEndpoint(EndpointAuth::Optional);
    optional.call.binding.accountId = "u1";
    transport.enqueue(ok());
    runTask(client.send(profile(optional)));
    EXPECT_EQ(transport.requests().back().header("Authorization"), std::nullopt);
}

TEST_F(APIClientFixture, BindingWithoutSessionPermitsOneThatAppearsMeanwhile) {
    auto held = transport.enqueueHeld(failure(2007));
    transport.enqueue(ok());
    auto call = client.send(profile(testEndpoint(EndpointAuth::Optional)));
    EXPECT_EQ(transport.requests().at(0).header("Authorization"), std::nullopt);
    signIn("A1");
    held->release();
    runTask(std::move(call));
    EXPECT_EQ(transport.requests().at(1).header("Authorization"), "Bearer A1");
}

TEST_F(APIClientFixture, RequiredWithoutSessionIsUnauthenticated) {
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile())); }), APIClientSendKind::Unauthenticated);
    EXPECT_EQ(transport.requestCount(), 0u);
}

TEST_F(APIClientFixture, NotModifiedOnlyWhereExpected) {
    signIn("A1");
    APIClientHarness::TestEndpoint conditional = testEndpoint();
    conditional.description.expectsNotModified = true;
    conditional.call.ifNoneMatch = "abc";
    transport.enqueueReply(304);
    EXPECT_TRUE(runTask(client.sendConditional(profile(conditional))).isNotModified());
    EXPECT_EQ(transport.requests().at(0).header("If-None-Match"), "\"abc\"");
    transport.enqueueReply(304);
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile(conditional))); }), APIClientSendKind::Decoding)
        << "send() treats not modified as a decoding failure";
}

TEST_F(APIClientFixture, TransportFailureIsNetworkAndCancellationRecordsNoServerTime) {
    signIn("A1");
    transport.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out"));
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile())); }), APIClientSendKind::Network);

    CancelSource source;
    auto held = transport.enqueueHeld(ok("u1", {{"X-Server-Time", "1704067299000"}}));
    auto call = client.send(profile(), source.token());
    source.cancel();
    EXPECT_THROW(runTask(std::move(call)), CancelledError);
    EXPECT_FALSE(offset.hasSample());
}

TEST_F(APIClientFixture, RevokedDeviceRecordsTheRecoveryReason) {
    const std::pair<std::optional<std::string>, SessionRecoveryReason> cases[] = {
        {"kicked", SessionRecoveryReason::RemovedFromAccount},
        {std::nullopt, SessionRecoveryReason::DeviceRevoked},
        {"something_new", SessionRecoveryReason::DeviceRevoked},
        {"over_limit", SessionRecoveryReason::SignedInElsewhere},
    };
    for (const auto& [reason, recovery] : cases) {
        signIn("A1");
        transport.enqueue(failure(2008, reason));
        EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile())); }), APIClientSendKind::DeviceRevoked);
        EXPECT_EQ(store.pendingRecovery(), recovery) << reason.value_or("(none)");
    }
}

TEST_F(APIClientFixture, UnboundRequestClearsNothing) {
    signIn("A1");
    transport.enqueue(failure(2000));
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile(testEndpoint(EndpointAuth::None)))); }),
              APIClientSendKind::Unauthenticated);
    EXPECT_EQ(storedToken(), "A1");
    EXPECT_TRUE(emitted.empty());
}

TEST_F(APIClientFixture, InvalidationDuringALogoutIsLeftToIt) {
    signIn("A1");
    const auto termination = store.beginTermination(SessionTerminationOperation::Logout);
    ASSERT_TRUE(termination);
    store.markTerminationRequestInFlight(termination->id);
    transport.enqueue(failure(2009));
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile())); }), APIClientSendKind::SessionChanged);
    EXPECT_EQ(storedToken(), "A1");
    EXPECT_EQ(store.termination()->observed, SessionTerminationObservation::accountBanned());
}

TEST_F(APIClientFixture, PendingDeletionIsConcludedOrKeptByLaterReplies) {
    signIn("A1");
    const auto termination = store.beginTermination(SessionTerminationOperation::DeleteAccount);
    ASSERT_TRUE(termination);
    store.markTerminationAwaitingConfirmation(termination->id, clock.now());
    offset.update(unixMilliseconds(clock.now()));

    // Inside the window a rejected token is not yet proof.
    transport.enqueue(failure(2003));
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile())); }), APIClientSendKind::AccountDeletionPending);
    EXPECT_TRUE(store.pendingDeletion());

    // Nor after it: a refused token (a bad signature among the causes) does
    // not show that the account is gone.
    clock.advance(31s);
    transport.enqueue(failure(2005));
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile())); }), APIClientSendKind::AccountDeletionPending);
    EXPECT_TRUE(store.pendingDeletion());
    EXPECT_EQ(store.takeDeletionResolution(), std::nullopt);

    // A revocation for the deletion is: concluded and reported once.
    transport.enqueue(failure(2008, "deleted"));
    EXPECT_EQ(errorKindOf([&] { runTask(client.send(profile())); }), APIClientSendKind::DeviceRevoked);
    EXPECT_FALSE(store.pendingDeletion());
    EXPECT_EQ(store.takeDeletionResolution(), AccountDeletionResolution::Deleted);
    EXPECT_EQ(emitted, (std::vector{SessionInvalidationReason::AccountDeleted}));
}

TEST_F(APIClientFixture, SignedSuccessAfterTheWindowMeansTheDeletionDidNotHappen) {
    signIn("A1");
    const auto termination = store.beginTermination(SessionTerminationOperation::DeleteAccount);
    store.markTerminationAwaitingConfirmation(termination->id, clock.now());
    offset.update(unixMilliseconds(clock.now()));
    clock.advance(31s);
    APIClientHarness::TestEndpoint unsigned_ = testEndpoint();
    unsigned_.description.signing = EndpointSigning::None;
    transport.enqueue(ok());
    runTask(client.send(profile(unsigned_)));
    EXPECT_TRUE(store.pendingDeletion()) << "an unsigned reply is no evidence";
    transport.enqueue(ok());
    runTask(client.send(profile()));
    EXPECT_FALSE(store.pendingDeletion());
    EXPECT_EQ(store.takeDeletionResolution(), AccountDeletionResolution::NotDeleted);
    EXPECT_EQ(storedToken(), "A1");
}

TEST_F(APIClientFixture, NoSecretReachesTheLog) {
    test::LogCapture logs;
    store.save(session("SECRET-ACCESS", "u1", std::chrono::seconds(10)));
    transport.enqueue(HTTPReply{200, {}, "not json SECRET-BODY"});  // the proactive refresh's reply
    transport.enqueue(failure(2001));
    transport.enqueue(tokenPair("SECRET-NEW"));
    transport.enqueue(failure(2008, "kicked"));
    EXPECT_THROW(runTask(client.send(profile())), DomainError);
    const QString all = logs.joined();
    EXPECT_FALSE(all.isEmpty());
    for (const char* secret : {"SECRET-ACCESS", "SECRET-NEW", "R-u1", "R-next", "SECRET-BODY"}) {
        EXPECT_FALSE(all.contains(QString::fromUtf8(secret))) << secret;
    }
    EXPECT_FALSE(all.contains(QString::fromStdString(identity.credentials().deviceKeyBase64())));
}

// A reply that comes after the client went is not acted on: nothing is
// stored, cleared or announced, and the caller learns the call was called off.
TEST(APIClientLifetime, AReplyAfterTheClientWentChangesNothing) {
    const struct {
        const char* name;
        std::chrono::seconds accessLife;  // within the 30 s leeway: refreshed before the request
        std::function<HTTPReply(APIClientHarness&)> heldReply;
    } rows[] = {
        {"the proactive token refresh", 10s, [](APIClientHarness& h) { return h.tokenPair("A2"); }},
        {"a request whose answer revokes the device", 1h,
         [](APIClientHarness&) { return APIClientHarness::failure(2008, "kicked"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        APIClientHarness h;
        h.signIn("A1", "u1", row.accessLife);
        auto client = std::make_unique<APIClient>(APIClientHarness::configuration(), h.transport, h.store,
                                                  h.identity, h.offset, h.events);
        const auto held = h.transport.enqueueHeld(row.heldReply(h));
        auto outcome = std::make_shared<std::optional<std::exception_ptr>>();
        (void)[](QCoro::Task<ProfileRecord> task,
                 std::shared_ptr<std::optional<std::exception_ptr>> outcome) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
                *outcome = nullptr;
            } catch (...) {
                *outcome = std::current_exception();
            }
        }(client->send(APIClientHarness::profile()), outcome);
        ASSERT_TRUE(test::spinUntil([&] { return held->isWaiting(); }));
        client.reset();
        held->release();
        ASSERT_TRUE(test::spinUntil([&] { return outcome->has_value(); }));
        ASSERT_TRUE(**outcome);
        EXPECT_THROW(std::rethrow_exception(**outcome), CancelledError);
        EXPECT_EQ(h.storedToken(), "A1");
        EXPECT_EQ(h.emitted, std::vector<SessionInvalidationReason>{});
        EXPECT_EQ(h.transport.requestCount(), 1u);
    }
}

}  // namespace
}  // namespace qiv
