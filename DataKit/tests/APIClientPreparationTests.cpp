#include "APIClientTestSupport.h"

#include "DataKit/API/RequestCredentials.h"
#include "DataKit/Records/AuthRecords.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/ScriptedSecureStore.h"

namespace qiv {
namespace {

using test::APIClientFixture;
using test::APIClientHarness;
using test::runTask;
using APIClientPreparationKind = DomainError::Kind;

// What a request is built from, seen in the requests the transport receives.

TEST_F(APIClientFixture, URLsJoinTheBasePathAndReplaceItsQuery) {
    struct Case {
        const char* base;
        std::vector<QueryItem> query;
        const char* expected;
    };
    const Case cases[] = {
        {"https://api.example.com", {}, "https://api.example.com/app/v1/auth/refresh"},
        {"https://api.example.com/base///", {}, "https://api.example.com/base/app/v1/auth/refresh"},
        {"https://api.example.com/x?old=1", {}, "https://api.example.com/x/app/v1/auth/refresh"},
        {"https://api.example.com",
         {{"country", "CN"}, {"after", std::nullopt}},
         "https://api.example.com/app/v1/auth/refresh?country=CN&after"},
        {"https://api.example.com",
         {{"q", "a b&c=d/é"}},
         "https://api.example.com/app/v1/auth/refresh?q=a%20b%26c%3Dd%2F%C3%A9"},
    };
    for (const auto& c : cases) {
        APIClientConfiguration configuration = APIClientHarness::configuration();
        configuration.baseURL = QUrl(QString::fromUtf8(c.base));
        APIClient other{configuration, transport, store, identity, offset, events};
        APIClientHarness::TestEndpoint endpoint = testEndpoint(EndpointAuth::None);
        endpoint.description.path = "/app/v1/auth/refresh";
        endpoint.call.queryItems = c.query;
        transport.enqueue(ok());
        runTask(other.send(profile(endpoint)));
        EXPECT_EQ(transport.requests().back().url.toString(QUrl::FullyEncoded).toStdString(), c.expected) << c.base;
    }
}

TEST_F(APIClientFixture, HostOverrideMustBeAValidHostName) {
    signIn("A1");
    APIClientHarness::TestEndpoint endpoint = testEndpoint();
    endpoint.description.path = "/app/v1/tunnel/exit-ip";
    endpoint.call.hostOverride = "exit.example.com";
    transport.enqueue(ok());
    runTask(client.send(profile(endpoint)));
    EXPECT_EQ(transport.requests().back().url.toString().toStdString(),
              "https://exit.example.com/app/v1/tunnel/exit-ip");
    const std::size_t sent = transport.requestCount();
    for (const char* bad :
         {"Exit.example.com", "localhost", "a..example.com", "-a.example.com", "a.example.com:443", "127.0.0.1/evil"}) {
        endpoint.call.hostOverride = bad;
        try {
            runTask(client.send(profile(endpoint)));
            ADD_FAILURE() << "sent to " << bad;
        } catch (const DomainError& error) {
            EXPECT_EQ(error.kind(), APIClientPreparationKind::Unknown);
            EXPECT_EQ(error.detail(), "无效的请求地址：/app/v1/tunnel/exit-ip");
        }
    }
    EXPECT_EQ(transport.requestCount(), sent) << "nothing is sent to a host that fails the checks";
}

TEST_F(APIClientFixture, InvalidAddressSendsNotEvenARefresh) {
    signIn("A1", "u1", std::chrono::seconds(10));  // would be refreshed first
    APIClientHarness::TestEndpoint endpoint = testEndpoint();
    endpoint.call.hostOverride = "Not-Valid";
    EXPECT_THROW(runTask(client.send(profile(endpoint))), DomainError);
    EXPECT_EQ(transport.requestCount(), 0u);
    EXPECT_EQ(storedToken(), "A1");
}

TEST_F(APIClientFixture, OptionalHeadersAndSigningModes) {
    struct Case {
        EndpointSigning signing;
        EndpointAuth auth;
        bool signedRequest;
    };
    const Case cases[] = {
        {EndpointSigning::WhenAuthenticated, EndpointAuth::None, false},
        {EndpointSigning::WhenAuthenticated, EndpointAuth::Required, true},
        {EndpointSigning::WhenDeviceActive, EndpointAuth::None, true},
        {EndpointSigning::None, EndpointAuth::Required, false},
    };
    signIn("A1");
    for (const auto& c : cases) {
        APIClientHarness::TestEndpoint endpoint = testEndpoint(c.auth);
        endpoint.description.signing = c.signing;
        endpoint.call.idempotencyKey = "";
        endpoint.call.ifNoneMatch = "";
        transport.enqueue(ok());
        runTask(client.send(profile(endpoint)));
        const HTTPRequest request = transport.requests().back();
        EXPECT_EQ(request.header("X-Signature").has_value(), c.signedRequest);
        EXPECT_EQ(request.header("X-Nonce").has_value(), c.signedRequest);
        EXPECT_EQ(request.header("X-Timestamp").has_value(), c.signedRequest);
        EXPECT_FALSE(request.header("Idempotency-Key")) << "an empty key is not sent";
        EXPECT_FALSE(request.header("If-None-Match")) << "an empty tag is not sent";
    }
    APIClientHarness::TestEndpoint keyed = testEndpoint();
    keyed.description.idempotent = true;
    keyed.call.idempotencyKey = "0123456789abcdef01234567";
    transport.enqueue(ok());
    transport.enqueue(ok());
    runTask(client.send(profile(keyed)));
    runTask(client.send(profile(keyed)));
    const HTTPRequest first = transport.requests().at(transport.requestCount() - 2);
    const HTTPRequest second = transport.requests().back();
    EXPECT_EQ(first.header("Idempotency-Key"), "0123456789abcdef01234567");
    EXPECT_EQ(second.header("Idempotency-Key"), "0123456789abcdef01234567") << "the same key on every attempt";
    EXPECT_NE(first.header("X-Request-Id"), second.header("X-Request-Id"));
    EXPECT_NE(first.header("X-Nonce"), second.header("X-Nonce"));

    // The request belongs to the session of the token it carries: its refusal clears that session.
    transport.enqueue(failure(2003));
    EXPECT_EQ(test::errorKindOf([&] { runTask(client.send(profile(keyed))); }),
              APIClientPreparationKind::SessionExpired);
    EXPECT_FALSE(store.current());
}

// An optional endpoint the binding does not let use the stored session goes
// without a token and belongs to no session, so its refusal clears nothing;
// a session named by the call is the one a refusal clears.
TEST_F(APIClientFixture, OptionalEndpointNotPermittedGoesWithoutTokenOrFingerprint) {
    signIn("B1", "u2");
    APIClientHarness::TestEndpoint endpoint = testEndpoint(EndpointAuth::Optional);
    endpoint.call.binding.accountId = "u1";
    transport.enqueue(failure(2003));
    EXPECT_EQ(test::errorKindOf([&] { runTask(client.send(profile(endpoint))); }),
              APIClientPreparationKind::SessionExpired);
    EXPECT_FALSE(transport.requests().back().header("Authorization"));
    EXPECT_EQ(storedToken(), "B1") << "a request of no session clears none";

    endpoint.call.binding.sessionFingerprint = SessionStore::fingerprint("B1");
    transport.enqueue(failure(2003));
    EXPECT_EQ(test::errorKindOf([&] { runTask(client.send(profile(endpoint))); }),
              APIClientPreparationKind::SessionExpired);
    EXPECT_FALSE(transport.requests().back().header("Authorization"));
    EXPECT_FALSE(store.current()) << "the session the call named is the request's";
}

// The one mapping of an identity that cannot be read: every caller reports deviceIdentityUnavailable.
TEST(APIClientDeviceIdentity, RequestCredentialsMapsAnUnreadableIdentity) {
    test::ScriptedSecureStore failing;
    failing.failOn(test::ScriptedSecureStore::Op::Get, std::nullopt,
                   std::make_exception_ptr(SecureStoreError::unexpectedStatus(-1)));
    DeviceIdentity unreadable{failing};
    EXPECT_EQ(test::errorKindOf([&] { (void)requestCredentials(unreadable); }),
              APIClientPreparationKind::DeviceIdentityUnavailable);
    InMemorySecureStore secure;
    DeviceIdentity readable{secure};
    EXPECT_EQ(requestCredentials(readable).deviceId, readable.credentials().deviceId);
}

TEST(APIClientDeviceIdentity, UnreadableIdentitySendsNothing) {
    test::ScriptedSecureStore failing;
    failing.failOn(test::ScriptedSecureStore::Op::Get, std::nullopt,
                   std::make_exception_ptr(SecureStoreError::unexpectedStatus(-1)));
    InMemorySecureStore sessions;
    SessionStore store{sessions};
    DeviceIdentity identity{failing};
    test::ManualClock clock;
    ServerTimeOffset offset{clock};
    SessionEvents events;
    test::ScriptedHTTPTransport transport;
    APIClient client{test::APIClientHarness::configuration(), transport, store, identity, offset, events};
    try {
        runTask(client.send(test::APIClientHarness::profile(test::APIClientHarness::testEndpoint(EndpointAuth::None))));
        ADD_FAILURE() << "expected a failure";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), APIClientPreparationKind::DeviceIdentityUnavailable);
    }
    EXPECT_EQ(transport.requestCount(), 0u);
}

// The first request and one resend for each of the four conditions; the
// refresh request comes on top.
TEST_F(APIClientFixture, AtMostFiveRequestsPerCall) {
    signIn("A1");
    int served = 0;
    transport.setHandler([&](const HTTPRequest& request) -> HTTPReply {
        if (request.url.path().endsWith(QStringLiteral("/auth/refresh"))) return tokenPair("A2");
        switch (++served) {
            case 1: return failure(2006);
            case 2: return failure(2007);
            case 3: return failure(2001);  // refresh, then resend
            case 4:
                // Another task refreshes again before this reply is read.
                (void)store.updateTokens(TokenPairDTO{"A3", clock.now() + std::chrono::hours(1), "R3",
                                                      clock.now() + std::chrono::hours(720)},
                                         SessionStore::fingerprint("A2"));
                return failure(2001);
            default: return failure(2006);
        }
    });
    try {
        runTask(client.send(profile()));
        ADD_FAILURE() << "expected a failure";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), APIClientPreparationKind::Server);
    }
    EXPECT_EQ(served, 5);
    EXPECT_EQ(transport.requestCount(), 6u);
    EXPECT_EQ(transport.requests().back().header("Authorization"), "Bearer A3");
    EXPECT_EQ(storedToken(), "A3");
}

}  // namespace
}  // namespace qiv
