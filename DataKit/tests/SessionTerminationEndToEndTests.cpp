#include "APIClientTestSupport.h"

#include "CoreKit/JSONCoding.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/Repositories/AccountRepositoryImpl.h"
#include "DataKit/Repositories/AuthRepositoryImpl.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <memory>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ReceivedRequest;
using test::runTask;
using test::ServerReply;

ServerReply json(const nlohmann::json& body) {
    return ServerReply{200, {}, body.dump(), {}, {}, {}};
}

const DeviceMetaDTO thisComputer{"ThinkPad X1", "Debian 12"};

// The data layer of one launch over the real transport against a local
// backend; time is the manual clock's. The keychain outlives a launch, so a
// rebuilt launch is a restart.
struct Launch {
    Launch(test::LocalHTTPServer& server, InMemorySecureStore& secure, test::ManualClock& clock)
        : store(secure),
          identity(secure),
          offset(clock),
          transport(timer),
          client(configuration(server), transport, store, identity, offset, events),
          auth(client, store, identity, thisComputer),
          account(client, store, thisComputer, clock) {}

    static APIClientConfiguration configuration(test::LocalHTTPServer& server) {
        APIClientConfiguration c = test::APIClientHarness::configuration();
        c.baseURL = APIClientConfiguration::validatedBaseURL(server.url("/").toString().toStdString());
        return c;
    }

    SessionStore store;
    DeviceIdentity identity;
    ServerTimeOffset offset;
    SessionEvents events;
    std::vector<SessionInvalidationReason> emitted;
    SessionEvents::Subscription subscription =
        events.subscribe([this](SessionInvalidationReason reason) { emitted.push_back(reason); });
    TimerSleeper timer;  // the transport's own time-outs only
    NetworkAccessTransport transport;
    APIClient client;
    AuthRepositoryImpl auth;
    AccountRepositoryImpl account;
};

struct SessionTerminationEndToEnd : ::testing::Test {
    test::LocalHTTPServer server;
    InMemorySecureStore secure;
    test::ManualClock clock;
    std::unique_ptr<Launch> launch = std::make_unique<Launch>(server, secure, clock);

    SessionTerminationEndToEnd() {
        server.on("POST", "/app/v1/auth/device", [this](const ReceivedRequest&) {
            return json({{"code", 0},
                         {"data",
                          {{"access_token", "A1"},
                           {"access_expires_at", JSONCoding::formatDate(clock.now() + 1h)},
                           {"refresh_token", "R1"},
                           {"refresh_expires_at", JSONCoding::formatDate(clock.now() + 48h)},
                           {"user",
                            {{"uid", "u1"},
                             {"email_bound", false},
                             {"status", "active"},
                             {"created_at", "2024-01-01T00:00:00.000Z"}}},
                           {"is_new_account", false}}}});
        });
    }
    void restart() {
        launch.reset();
        launch = std::make_unique<Launch>(server, secure, clock);
    }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& request : server.requests()) out.push_back(request.method + " " + request.path);
        return out;
    }
};

TEST_F(SessionTerminationEndToEnd, SignInRefreshAndLogOut) {
    server.on("POST", "/app/v1/auth/refresh", [this](const ReceivedRequest&) {
        return json({{"code", 0},
                     {"data",
                      {{"access_token", "A2"},
                       {"access_expires_at", JSONCoding::formatDate(clock.now() + 1h)},
                       {"refresh_token", "R2"},
                       {"refresh_expires_at", JSONCoding::formatDate(clock.now() + 48h)}}}});
    });
    server.on("POST", "/app/v1/auth/logout", [](const ReceivedRequest&) { return json({{"code", 0}}); });

    EXPECT_EQ(runTask(launch->auth.signInWithDevice()).profile.uid, "u1");
    clock.advance(49h);  // the refresh token has expired: the launch check renews
    EXPECT_EQ(runTask(launch->auth.confirmLocalSession()), LocalSessionCheck::Usable);
    EXPECT_EQ(launch->store.current()->accessToken, "A2");
    runTask(launch->auth.logout());

    EXPECT_EQ(launch->store.current(), std::nullopt);
    EXPECT_EQ(launch->store.pendingRecovery(), SessionRecoveryReason::SignedOut);
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /app/v1/auth/device", "POST /app/v1/auth/refresh",
                                                 "POST /app/v1/auth/logout"}));
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer A2");
}

// The deletion's reply is lost; after a restart the deletion is still
// pending, the launch check leaves it inside its window, and once the window
// has passed the confirmation's probe learns that the account is gone.
TEST_F(SessionTerminationEndToEnd, ALostDeletionIsConfirmedAfterARestart) {
    server.on("DELETE", "/app/v1/me",
              [](const ReceivedRequest&) { return ServerReply{502, {}, "<html>bad gateway</html>", {}, {}, {}}; });
    server.on("POST", "/app/v1/auth/refresh", [](const ReceivedRequest&) {
        return json({{"code", 2008}, {"msg", "设备已下线"}, {"data", {{"details", {{"reason", "deleted"}}}}}});
    });

    runTask(launch->auth.signInWithDevice());
    EXPECT_EQ(runTask(launch->account.deleteAccount()), AccountDeletionStatus::AwaitingConfirmation);

    restart();
    EXPECT_TRUE(runTask(launch->account.hasPendingDeletion()));
    EXPECT_EQ(runTask(launch->auth.confirmLocalSession()), LocalSessionCheck::Usable);
    EXPECT_EQ(server.requests().size(), 2u) << "no probe inside the window";

    clock.advance(31s);
    EXPECT_EQ(runTask(launch->account.confirmPendingDeletion()), AccountDeletionStatus::Deleted);
    EXPECT_EQ(launch->store.current(), std::nullopt);
    EXPECT_FALSE(runTask(launch->account.hasPendingDeletion()));
    EXPECT_EQ(launch->store.pendingRecovery(), SessionRecoveryReason::AccountDeleted);
    EXPECT_EQ(launch->emitted, (std::vector{SessionInvalidationReason::AccountDeleted}));
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"POST /app/v1/auth/device", "DELETE /app/v1/me", "POST /app/v1/auth/refresh"}));

    restart();
    EXPECT_FALSE(runTask(launch->account.hasPendingDeletion()));
    EXPECT_EQ(runTask(launch->auth.confirmLocalSession()), LocalSessionCheck::None);
}

}  // namespace
}  // namespace qiv
