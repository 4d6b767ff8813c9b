#include "LocalBackendHarness.h"

#include "DataKit/Repositories/AccountRepositoryImpl.h"
#include "DataKit/Repositories/AuthRepositoryImpl.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using test::runTask;

// Both repositories over the real Qt transport against the development
// backend: one call of each response record's family.
struct AccountStack : test::DevBackendTest {
    AuthRepositoryImpl auth{client, store, identity, DeviceMetaDTO{"ThinkPad X1", "Debian 12"}};
    AccountRepositoryImpl account{client, store, DeviceMetaDTO{"ThinkPad X1", "Debian 12"}, sleeper};
};

TEST_F(AccountStack, LoginThenProfileDevicesKickAndTheStartUpCheck) {
    // A second device of the fixture account, with an id that needs encoding in a path.
    backend->signInDevice("laptop-ab/c;d", Bytes(32, 7), std::string("u-demo"));

    EXPECT_EQ(runTask(auth.loginWithEmail("demo@qiv.example", "Qiv2024demo")).uid, "u-demo");
    EXPECT_EQ(runTask(account.fetchProfile()).email, "demo@qiv.example");
    const DeviceList devices = runTask(account.listDevices());
    ASSERT_EQ(devices.devices.size(), 2u);
    EXPECT_EQ(devices.deviceLimit, 5);
    // The client lower-cases and encodes the id; the backend finds the device.
    runTask(account.kickDevice("LAPTOP-AB/c;D"));
    EXPECT_EQ(runTask(account.listDevices()).devices.size(), 1u);

    // A launch with a refresh token still valid asks nothing.
    const std::string access = store.current()->accessToken;
    const std::size_t handled = backend->handledRequests();
    EXPECT_EQ(runTask(auth.confirmLocalSession()), LocalSessionCheck::Usable);
    EXPECT_EQ(store.current()->accessToken, access);
    EXPECT_EQ(backend->handledRequests(), handled);
    // Once it has expired, the launch renews the session: the backend rotates the pair.
    AuthRepositoryImpl later{client, store, identity, DeviceMetaDTO{"ThinkPad X1", "Debian 12"},
                             [] { return dateFromUnixMilliseconds(4102444800000); }};
    EXPECT_EQ(runTask(later.confirmLocalSession()), LocalSessionCheck::Usable);
    EXPECT_NE(store.current()->accessToken, access);
    EXPECT_EQ(runTask(account.fetchProfile()).uid, "u-demo") << "the renewed token is good";
    EXPECT_EQ(backend.joinedLog(), "") << "the backend refused nothing";
}

TEST_F(AccountStack, WrongPasswordIsTheServicesRefusal) {
    try {
        runTask(auth.loginWithEmail("demo@qiv.example", "not-the-Passw0rd"));
        ADD_FAILURE() << "a wrong password signed in";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::Business);
        EXPECT_EQ(error.serverCode(), 3002);
    }
    EXPECT_EQ(store.current()->accountId(), uid) << "the session stays";
}

TEST(AccountAuthEndToEnd, DeviceSignInAndAnUnauthenticatedResetRequest) {
    test::DevBackendClient stack(std::nullopt, false);
    AuthRepositoryImpl auth{stack.client, stack.store, stack.identity, DeviceMetaDTO{"ThinkPad X1", "Debian 12"}};

    const AuthOutcome outcome = runTask(auth.signInWithDevice());
    EXPECT_TRUE(outcome.isNewAccount);
    EXPECT_FALSE(outcome.profile.uid.empty());
    ASSERT_TRUE(stack.store.current());
    EXPECT_EQ(stack.store.current()->accountId(), outcome.profile.uid);
    runTask(auth.requestPasswordReset("demo@qiv.example"));
    EXPECT_TRUE(stack.backend->mailedCode("demo@qiv.example"));
    EXPECT_EQ(stack.backend.joinedLog(), "");
}

}  // namespace
}  // namespace qiv
