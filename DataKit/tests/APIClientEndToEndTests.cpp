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

}  // namespace
}  // namespace qiv
