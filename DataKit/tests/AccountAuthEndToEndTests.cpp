#include "LocalBackendHarness.h"

#include "DataKit/Repositories/AccountRepositoryImpl.h"
#include "DataKit/Repositories/AuthRepositoryImpl.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using test::ReceivedRequest;
using test::runTask;
using test::ServerReply;

ServerReply json(const nlohmann::json& body) {
    return ServerReply{200, {}, body.dump(), {}, {}, {}};
}

nlohmann::json profile(const std::string& uid) {
    return {{"uid", uid},
            {"email", "bob@example.org"},
            {"email_bound", true},
            {"status", "active"},
            {"created_at", "2024-01-01T00:00:00.000Z"}};
}

// Both repositories over the real Qt transport against a local backend: one
// call of each response record's family.
struct AccountStack : test::LocalBackendTest {
    AuthRepositoryImpl auth{client, store, identity, DeviceMetaDTO{"ThinkPad X1", "Debian 12"}};
    AccountRepositoryImpl account{client, store, DeviceMetaDTO{"ThinkPad X1", "Debian 12"}, sleeper};
};

TEST_F(AccountStack, LoginThenProfileDevicesKickAndTheStartUpCheck) {
    server.on("POST", "/app/v1/auth/login", [](const ReceivedRequest&) {
        return json({{"code", 0},
                     {"data",
                      {{"access_token", "A7"},
                       {"access_expires_at", "2099-01-01T00:00:00.000Z"},
                       {"refresh_token", "R7"},
                       {"refresh_expires_at", "2099-02-01T00:00:00.000Z"},
                       {"user", profile("u7")},
                       {"is_new_account", false}}}});
    });
    server.on("GET", "/app/v1/me", [](const ReceivedRequest&) { return json({{"code", 0}, {"data", profile("u7")}}); });
    server.on("GET", "/app/v1/devices", [](const ReceivedRequest&) {
        return json({{"code", 0},
                     {"data",
                      {{"devices",
                        {{{"device_id", "ab/c;d"},
                          {"platform", "macos"},
                          {"model", "ThinkPad X1"},
                          {"os_version", "Debian 12"},
                          {"app_version", "1.2.3"},
                          {"last_active_at", "2024-02-01T08:00:00.000Z"},
                          {"created_at", "2024-01-01T00:00:00.000Z"},
                          {"is_current", false}}}},
                       {"device_limit", 3}}}});
    });
    server.on("DELETE", "/app/v1/devices/ab%2Fc%3Bd", [](const ReceivedRequest&) { return json({{"code", 0}}); });
    server.on("POST", "/app/v1/auth/refresh", [](const ReceivedRequest&) {
        return json({{"code", 0},
                     {"data",
                      {{"access_token", "A2"},
                       {"access_expires_at", "2099-01-01T00:00:00.000Z"},
                       {"refresh_token", "R2"},
                       {"refresh_expires_at", "2099-03-01T00:00:00.000Z"}}}});
    });

    EXPECT_EQ(runTask(auth.loginWithEmail("bob@example.org", "s3cret-Passw0rd")).uid, "u7");
    EXPECT_EQ(runTask(account.fetchProfile()).email, "bob@example.org");
    const DeviceList devices = runTask(account.listDevices());
    ASSERT_EQ(devices.devices.size(), 1u);
    EXPECT_EQ(devices.deviceLimit, 3);
    runTask(account.kickDevice("AB/c;D"));
    // A launch with a refresh token still valid asks nothing.
    EXPECT_EQ(runTask(auth.confirmLocalSession()), LocalSessionCheck::Usable);
    EXPECT_EQ(store.current()->accessToken, "A7");
    ASSERT_EQ(server.requests().size(), 4u);
    // Once it has expired, the launch renews the session.
    AuthRepositoryImpl later{client, store, identity, DeviceMetaDTO{"ThinkPad X1", "Debian 12"},
                             [] { return dateFromUnixMilliseconds(4102444800000); }};
    EXPECT_EQ(runTask(later.confirmLocalSession()), LocalSessionCheck::Usable);
    EXPECT_EQ(store.current()->accessToken, "A2");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body).at("device_key"), identity.credentials().deviceKeyBase64());
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(requests[i].header("Authorization"), "Bearer A7");
    EXPECT_EQ(requests[3].method, "DELETE");
    EXPECT_EQ(requests[3].path, "/app/v1/devices/ab%2Fc%3Bd");
    EXPECT_EQ(requests[4].body, R"({"refresh_token":"R7"})");
    expectSigned(requests);
}

TEST_F(AccountStack, DeviceSignInAndAnUnauthenticatedResetRequest) {
    server.on("POST", "/app/v1/auth/device", [](const ReceivedRequest&) {
        return json({{"code", 0},
                     {"data",
                      {{"access_token", "D1"},
                       {"access_expires_at", "2099-01-01T00:00:00.000Z"},
                       {"refresh_token", "DR1"},
                       {"refresh_expires_at", "2099-02-01T00:00:00.000Z"},
                       {"user", profile("u9")},
                       {"is_new_account", true}}}});
    });
    server.on("POST", "/app/v1/auth/password-reset/request", [](const ReceivedRequest&) {
        return json({{"code", 0}, {"data", nullptr}});
    });

    const AuthOutcome outcome = runTask(auth.signInWithDevice());
    EXPECT_EQ(outcome.profile.uid, "u9");
    EXPECT_TRUE(outcome.isNewAccount);
    EXPECT_EQ(store.current()->accessToken, "D1");
    runTask(auth.requestPasswordReset("bob@example.org"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    expectSigned({requests[0]});
    EXPECT_EQ(requests[1].body, R"({"email":"bob@example.org"})");
    EXPECT_EQ(requests[1].header("Authorization"), std::nullopt);
    EXPECT_EQ(requests[1].header("X-Signature"), std::nullopt);
}

}  // namespace
}  // namespace qiv
