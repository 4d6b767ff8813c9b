#include "LocalBackendHarness.h"

#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using APIClientEndToEnd = test::DevBackendTest;

using test::APIClientHarness;

// The client over the real Qt transport against the development backend: an
// expired token is refused, refreshed once (the backend rotates the pair) and
// the request resent; the backend accepted every signature, and the reply's
// server time corrected the clock offset.
TEST_F(APIClientEndToEnd, RefreshAndResendOverTheRealTransport) {
    const StoredSession before = *store.current();
    backend->expireAccessTokens();

    const auto result = test::runTask(client.sendConditional(APIClientHarness::profile()));
    EXPECT_EQ(result.record().uid, uid);
    EXPECT_TRUE(offset.hasSample());
    const StoredSession after = *store.current();
    EXPECT_NE(after.accessToken, before.accessToken);
    EXPECT_NE(after.refreshToken, before.refreshToken);

    const auto log = backend.log();
    ASSERT_EQ(log.size(), 1u) << backend.joinedLog();
    EXPECT_NE(log[0].find("2001"), std::string::npos) << "only the expired token was refused";
    EXPECT_EQ(backend->handledRequests(), 3u) << "the request, the refresh, the resend";
}

// The backend's clock runs ten minutes ahead of this computer's: the first
// request's timestamp is refused as stale (2006), the reply's server time
// corrects the client's offset, and the resend passes the backend's check.
TEST(APIClientClockEndToEnd, StaleTimestampIsCorrectedByTheServerTime) {
    struct AheadClock final : Clock {
        SystemClock system;
        Date now() const override { return system.now() + std::chrono::minutes(10); }
        Nanoseconds uptime() const override { return system.uptime(); }
    } ahead;
    test::RunningDevBackend backend{ahead};
    InMemorySecureStore secure;
    SessionStore store{secure};
    DeviceIdentity identity{secure};
    SystemClock clock;
    ServerTimeOffset offset{clock};
    SessionEvents events;
    TimerSleeper sleeper;
    NetworkAccessTransport transport{sleeper};
    APIClientConfiguration configuration = APIClientHarness::configuration();
    configuration.baseURL = APIClientConfiguration::validatedBaseURL(backend.baseURL() + "/");
    APIClient client{configuration, transport, store, identity, offset, events};
    const DeviceCredentials credentials = identity.credentials();
    const auto issued = backend->signInDevice(credentials.deviceId, credentials.deviceKey);
    store.save(StoredSession(issued.accessToken, issued.accessExpiresAt, issued.refreshToken, issued.refreshExpiresAt,
                             std::nullopt, issued.uid, std::nullopt));

    EXPECT_EQ(test::runTask(client.sendConditional(APIClientHarness::profile())).record().uid, issued.uid);
    EXPECT_TRUE(offset.hasSample());
    const auto log = backend.log();
    ASSERT_EQ(log.size(), 1u) << backend.joinedLog();
    EXPECT_NE(log[0].find("2006"), std::string::npos);
    EXPECT_EQ(backend->handledRequests(), 2u) << "the stale request and its resend";
}

// A session-ending answer of the backend ends the stored session.
TEST_F(APIClientEndToEnd, DeviceRevokedEndsTheSession) {
    backend->addFault(*devbackend::Fault::parse("getMe=code:2008,times:1"));
    EXPECT_EQ(test::errorKindOf([&] { test::runTask(client.sendConditional(APIClientHarness::profile())); }),
              DomainError::Kind::DeviceRevoked);
    EXPECT_FALSE(store.current());
}

}  // namespace
}  // namespace qiv
