#include "APIClientTestSupport.h"

#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/Repositories/AccountRepositoryImpl.h"
#include "DataKit/Repositories/AuthRepositoryImpl.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <memory>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;

const DeviceMetaDTO sessionTerminationThisComputer{"ThinkPad X1", "Debian 12"};

// The data layer of one launch over the real transport against the
// development backend; time is the manual clock's, for both. The keychain
// outlives a launch, so a rebuilt launch is a restart.
struct Launch {
    Launch(const std::string& baseURL, InMemorySecureStore& secure, test::ManualClock& clock)
        : store(secure),
          identity(secure),
          offset(clock),
          transport(timer),
          client(configuration(baseURL), transport, store, identity, offset, events),
          auth(client, store, identity, sessionTerminationThisComputer),
          account(client, store, sessionTerminationThisComputer, clock) {}

    static APIClientConfiguration configuration(const std::string& baseURL) {
        APIClientConfiguration c = test::APIClientHarness::configuration();
        c.baseURL = APIClientConfiguration::validatedBaseURL(baseURL + "/");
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
    InMemorySecureStore secure;
    test::ManualClock clock;
    test::RunningDevBackend backend{clock};
    std::unique_ptr<Launch> launch = std::make_unique<Launch>(backend.baseURL(), secure, clock);

    void restart() {
        launch.reset();
        launch = std::make_unique<Launch>(backend.baseURL(), secure, clock);
    }
};

// A device account binds an e-mail address first: the service refuses to log
// out an account that could not be recovered.
TEST_F(SessionTerminationEndToEnd, SignInRefreshAndLogOut) {
    EXPECT_TRUE(runTask(launch->auth.signInWithDevice()).isNewAccount);
    runTask(launch->account.sendEmailBindCode("han.meimei@qiv.example"));
    const auto code = backend->mailedCode("han.meimei@qiv.example");
    ASSERT_TRUE(code);
    runTask(launch->account.bindEmail("han.meimei@qiv.example", "Meimei2024", *code));

    const std::string access = launch->store.current()->accessToken;
    clock.advance(49h);  // the access token has long expired, the refresh token not
    EXPECT_EQ(runTask(launch->auth.confirmLocalSession()), LocalSessionCheck::Usable);
    // The next request refreshes first: the client knows the token's expiry.
    EXPECT_EQ(runTask(launch->account.fetchProfile()).email, "han.meimei@qiv.example");
    EXPECT_NE(launch->store.current()->accessToken, access);
    runTask(launch->auth.logout());

    EXPECT_EQ(launch->store.current(), std::nullopt);
    EXPECT_EQ(launch->store.pendingRecovery(), SessionRecoveryReason::SignedOut);
    EXPECT_EQ(backend.joinedLog(), "") << "the backend refused nothing";
}

// The deletion is done but its reply is lost on the way (a gateway's 502
// page); after a restart the deletion
// is still pending, the launch check leaves it inside its window, and once
// the window has passed the confirmation's probe learns that the account is
// gone.
TEST_F(SessionTerminationEndToEnd, ALostDeletionIsConfirmedAfterARestart) {
    backend->addFault(*devbackend::Fault::parse("deleteAccount=lost,times:1"));

    runTask(launch->auth.signInWithDevice());
    EXPECT_EQ(runTask(launch->account.deleteAccount()), AccountDeletionStatus::AwaitingConfirmation);

    restart();
    EXPECT_TRUE(runTask(launch->account.hasPendingDeletion()));
    const std::size_t handled = backend->handledRequests();
    EXPECT_EQ(runTask(launch->auth.confirmLocalSession()), LocalSessionCheck::Usable);
    EXPECT_EQ(backend->handledRequests(), handled) << "no probe inside the window";

    clock.advance(31s);
    EXPECT_EQ(runTask(launch->account.confirmPendingDeletion()), AccountDeletionStatus::Deleted);
    EXPECT_EQ(launch->store.current(), std::nullopt);
    EXPECT_FALSE(runTask(launch->account.hasPendingDeletion()));
    EXPECT_EQ(launch->store.pendingRecovery(), SessionRecoveryReason::AccountDeleted);
    EXPECT_EQ(launch->emitted, (std::vector{SessionInvalidationReason::AccountDeleted}));
    EXPECT_EQ(backend->handledRequests(), handled + 1) << "one probe";

    restart();
    EXPECT_FALSE(runTask(launch->account.hasPendingDeletion()));
    EXPECT_EQ(runTask(launch->auth.confirmLocalSession()), LocalSessionCheck::None);
}

}  // namespace
}  // namespace qiv
