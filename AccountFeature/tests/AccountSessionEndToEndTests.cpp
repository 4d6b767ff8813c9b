#include "AccountFeature/tests/AccountSessionEndToEndFixture.h"

#include <memory>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::spinUntil;
using Session = AccountSession;
using test::AccountSessionEndToEnd;

TEST_F(AccountSessionEndToEnd, StartUpSignsTheDeviceInThenAnEmailSignInSwitchesAccount) {
    runTask(session->start());
    ASSERT_TRUE(session->isSignedIn());
    const UserProfile device = *session->profile();
    EXPECT_FALSE(device.uid.empty());
    EXPECT_EQ(std::get<Session::SignedIn>(session->state().phase).isStale, false);
    EXPECT_EQ(session->state().authenticationGeneration, 1);
    EXPECT_EQ(storedAccount(), device.uid);
    EXPECT_EQ(requestsTo("/app/v1/config"), 1u) << "the configuration is refreshed first";
    EXPECT_EQ(requestsTo("/app/v1/auth/device"), 1u);

    const UserProfile demo = runTask(login("demo@qiv.example", "Qiv2024demo"));
    EXPECT_EQ(demo.uid, "u-demo");
    EXPECT_EQ(demo.email, "demo@qiv.example");
    EXPECT_EQ(session->profile(), demo);
    EXPECT_EQ(session->state().authenticationGeneration, 2);
    EXPECT_FALSE(session->state().isWorking);
    EXPECT_EQ(storedAccount(), "u-demo");
    // The tunnel was brought down before the switch.
    EXPECT_EQ(vpn.calls, (std::vector<std::string>{"disconnectAndRemoveConfiguration", "currentStatus"}));
    EXPECT_EQ(backend.joinedLog(), "") << "the backend refused nothing";
}

// A launch fetches the remote configuration once, when the account session
// starts; the stack's background work never asks for it, however long it runs.
TEST_F(AccountSessionEndToEnd, ALaunchFetchesTheConfigurationOnce) {
    stack->startBackgroundTasks();
    started();
    EXPECT_EQ(requestsTo("/app/v1/config"), 1u);
    const std::int64_t interval = runTask(stack->config().current()).effectiveRefreshIntervalSec();
    for (int turn = 0; turn < 6; ++turn) {
        clock.advance(std::chrono::seconds(interval));
        test::settle();
    }
    EXPECT_EQ(requestsTo("/app/v1/config"), 1u);
}

// A tunnel that cannot be confirmed down switches nothing: no login reaches
// the backend and the signed-in account stays, here and in the store.
TEST_F(AccountSessionEndToEnd, ASwitchWhileTheTunnelStaysUpSwitchesNothing) {
    const std::string uid = started();
    vpn.status = VPNStatus::connected(clock.now());
    vpn.staysUp = true;
    try {
        runTask(login("demo@qiv.example", "Qiv2024demo"));
        FAIL() << "switched under a running tunnel";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::VpnConfigurationFailed);
        EXPECT_EQ(error.detail(), "VPN 尚未完全断开，账号未切换。请稍后重试");
    }
    EXPECT_EQ(requestsTo("/app/v1/auth/login"), 0u);
    EXPECT_EQ(session->profile()->uid, uid);
    EXPECT_FALSE(session->state().isWorking);
    EXPECT_EQ(storedAccount(), uid);

    // Once the tunnel goes down, the same switch passes.
    vpn.staysUp = false;
    EXPECT_EQ(runTask(login("demo@qiv.example", "Qiv2024demo")).uid, "u-demo");
    EXPECT_EQ(storedAccount(), "u-demo");
}

TEST_F(AccountSessionEndToEnd, LogoutEndsInRecoveryAsSignedOut) {
    started();
    runTask(login("demo@qiv.example", "Qiv2024demo"));
    vpn.status = VPNStatus::connected(clock.now());

    runTask(session->services().logout());
    ASSERT_TRUE(spinUntil([&] { return !session->isSignedIn(); }));
    EXPECT_EQ(session->state().phase,
              Session::Phase(Session::Recovery{SessionRecoveryReason::SignedOut, std::nullopt}));
    EXPECT_EQ(vpn.status, VPNStatus::disconnected());
    EXPECT_EQ(storedAccount(), std::nullopt);
    EXPECT_EQ(requestsTo("/app/v1/auth/logout"), 1u);
    EXPECT_TRUE(notifications.empty()) << "the user asked for it";
    EXPECT_EQ(backend.joinedLog(), "");

    // A later start waits for the user instead of signing the device in again.
    auto next = std::make_unique<Session>(stack->accountServices(vpn));
    runTask(next->start());
    EXPECT_EQ(next->state().phase, Session::Phase(Session::Recovery{SessionRecoveryReason::SignedOut, std::nullopt}));
    EXPECT_EQ(requestsTo("/app/v1/auth/device"), 1u);
}

// The deletion is done but its reply is lost on the way: the account stays
// signed in with the deletion pending, until the confirmation's probe (past
// its window) learns that the account is gone.
TEST_F(AccountSessionEndToEnd, ALostDeletionIsLeftUnconfirmedThenConfirmed) {
    started();
    backend->addFault(*devbackend::Fault::parse("deleteAccount=lost,times:1"));
    const DeleteAccountUseCase& deletion = session->services().deleteAccount;

    EXPECT_EQ(runTask(deletion()), AccountDeletionStatus::AwaitingConfirmation);
    test::settle();
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_TRUE(runTask(deletion.hasPendingDeletion()));

    clock.advance(31s);
    EXPECT_EQ(runTask(deletion.confirmPendingDeletion()), AccountDeletionStatus::Deleted);
    ASSERT_TRUE(spinUntil([&] { return !session->isSignedIn(); }));
    EXPECT_EQ(session->state().phase,
              Session::Phase(Session::Recovery{SessionRecoveryReason::AccountDeleted, std::nullopt}));
    EXPECT_FALSE(runTask(deletion.hasPendingDeletion()));
    EXPECT_EQ(storedAccount(), std::nullopt);
}

// The backend's banned account: its sign-in is refused as banned, and the
// session takes the banned phase once the tunnel is down and removed.
TEST_F(AccountSessionEndToEnd, ABannedAccountSignsNobodyIn) {
    const std::string uid = started();
    vpn.status = VPNStatus::connected(clock.now());
    std::optional<DomainError> refusal;
    try {
        runTask(login("banned@qiv.example", "Qiv2024banned"));
    } catch (const DomainError& error) {
        refusal = error;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind(), DomainError::Kind::AccountBanned);
    EXPECT_NE(storedAccount(), std::optional<std::string>("u-banned"));

    runTask(session->handleBlocking(*refusal));
    EXPECT_EQ(session->state().phase, Session::Phase(Session::Banned{}));
    EXPECT_EQ(vpn.status, VPNStatus::disconnected());
    EXPECT_TRUE(session->coversWholeContent());
}

// An account banned while signed in: the next request's refusal reaches the
// session through the stack's session events.
TEST_F(AccountSessionEndToEnd, AnAccountBannedWhileSignedInShowsTheGate) {
    const std::string uid = started();
    backend->setAccountStatus(uid, "banned");
    EXPECT_FALSE(runTask(session->refreshProfile()));
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<Session::Banned>(session->state().phase); }));
    EXPECT_EQ(session->profile(), std::nullopt);
    EXPECT_TRUE(session->coversWholeContent());
}

// A start whose reply is still on its way when an e-mail sign-in succeeds:
// the older answer is dropped, so the session shows the account the store
// holds, not the one the start found, nor the start's failure to store its own.
struct StartOvertaken {
    const char* name;
    bool relaunch;     // a session from an earlier run is stored
    const char* held;  // the start's request whose reply is held
};

struct AStartOvertakenByASignIn : AccountSessionEndToEnd, ::testing::WithParamInterface<StartOvertaken> {};

TEST_P(AStartOvertakenByASignIn, LeavesTheSignedInAccount) {
    if (GetParam().relaunch) runTask(stack->auth().signInWithDevice());
    transport.holdNext(GetParam().held);
    auto start = test::launch(test::completion(session->start()));
    ASSERT_TRUE(spinUntil([&] { return transport.isHolding(); }));
    const UserProfile demo = runTask(login("demo@qiv.example", "Qiv2024demo"));
    EXPECT_EQ(session->profile(), demo);
    const auto generation = session->state().authenticationGeneration;

    transport.release();
    ASSERT_TRUE(spinUntil([&] { return start->done; }));
    test::settle();
    EXPECT_EQ(storedAccount(), "u-demo");
    EXPECT_EQ(session->state().phase, Session::Phase(Session::SignedIn{demo, false}));
    EXPECT_EQ(session->state().authenticationGeneration, generation);
    EXPECT_FALSE(session->state().isWorking);
}

INSTANTIATE_TEST_SUITE_P(Rows, AStartOvertakenByASignIn,
                         ::testing::Values(StartOvertaken{"StoredSessionProfile", true, "/app/v1/me"},
                                           StartOvertaken{"FirstLaunchDeviceSignIn", false, "/app/v1/auth/device"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Events that come while an e-mail sign-in runs: those about the session it
// replaces are dropped when it succeeds; an upgrade demand (about the
// application) and a ban of the new account are not.
struct EventDuringSignIn {
    const char* name;
    // What happens at the backend around the login, inside the sign-in.
    std::function<QCoro::Task<UserProfile>(AccountSessionEndToEnd&, std::string replaced)> operation;
    bool banned;
    bool upgradeRequired;
};

struct AnEventDuringASignIn : AccountSessionEndToEnd, ::testing::WithParamInterface<EventDuringSignIn> {};

TEST_P(AnEventDuringASignIn, IsKeptOnlyWhenItConcernsTheNewAccountOrTheApplication) {
    const std::string replaced = started();
    const UserProfile profile =
        runTask(session->authenticate([this, replaced] { return GetParam().operation(*this, replaced); }));
    EXPECT_EQ(profile.uid, "u-demo");
    test::settle();
    ASSERT_TRUE(spinUntil([&] { return !session->state().isWorking; }));
    test::settle();
    if (GetParam().banned) {
        EXPECT_EQ(session->state().phase, Session::Phase(Session::Banned{}));
        EXPECT_EQ(storedAccount(), std::nullopt);
        EXPECT_EQ(notifications.size(), 1u);
    } else {
        EXPECT_EQ(session->profile(), profile);
        EXPECT_EQ(storedAccount(), "u-demo");
        EXPECT_TRUE(notifications.empty());
    }
    EXPECT_EQ(session->state().upgradeRequired, GetParam().upgradeRequired);
}

// A request refused as it was meant to be; the refusal reaches the session as an event.
QCoro::Task<void> refusedProfile(AccountSessionEndToEnd& t) {
    try {
        co_await t.session->services().loadProfile();
        ADD_FAILURE() << "the profile was not refused";
    } catch (const DomainError&) {}
}

QCoro::Task<UserProfile> loginDemo(AccountSessionEndToEnd& t) {
    co_return co_await t.session->services().loginWithEmail("demo@qiv.example", "Qiv2024demo");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AnEventDuringASignIn,
    ::testing::Values(EventDuringSignIn{"BanOfTheReplacedAccount",
                                        [](AccountSessionEndToEnd& t,
                                           std::string replaced) -> QCoro::Task<UserProfile> {
                                            t.backend->setAccountStatus(replaced, "banned");
                                            co_await refusedProfile(t);
                                            co_return co_await loginDemo(t);
                                        },
                                        false, false},
                      EventDuringSignIn{"BanOfTheNewAccount",
                                        [](AccountSessionEndToEnd& t, std::string) -> QCoro::Task<UserProfile> {
                                            const UserProfile demo = co_await loginDemo(t);
                                            t.backend->setAccountStatus("u-demo", "banned");
                                            co_await refusedProfile(t);
                                            co_await t.session->services().syncConfig();  // the event arrives meanwhile
                                            co_return demo;
                                        },
                                        true, false},
                      EventDuringSignIn{"UpgradeDemand",
                                        [](AccountSessionEndToEnd& t, std::string) -> QCoro::Task<UserProfile> {
                                            const UserProfile demo = co_await loginDemo(t);
                                            t.backend->addFault(*devbackend::Fault::parse("getMe=code:2012,times:1"));
                                            co_await refusedProfile(t);
                                            co_await t.session->services().syncConfig();
                                            co_return demo;
                                        },
                                        false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A logout or deletion whose tokens are refused signs the device in again to
// resend; the backend has meanwhile bound this device to another account, so
// the sign-in lands there. The logout goes on for that account, which (having
// no e-mail address) may not log out; the deletion is not sent for it. Either
// way the other account's session stays stored, and the session follows it.
struct ResendIntoAnotherAccount {
    const char* name;
    const char* fault;
    bool isLogout;
    DomainError::Kind failure;
};

struct AResendSignIn : AccountSessionEndToEnd, ::testing::WithParamInterface<ResendIntoAnotherAccount> {};

TEST_P(AResendSignIn, NeverShowsOneAccountWhileTheStoreHoldsAnother) {
    const std::string first = started();
    // Another account, and this device bound to it at the backend.
    const DeviceCredentials stranger = DeviceCredentials::generate();
    const std::string other = backend->signInDevice(stranger.deviceId, stranger.deviceKey).uid;
    const DeviceCredentials device = stack->deviceIdentity().credentials();
    backend->signInDevice(device.deviceId, device.deviceKey, other);
    backend->addFault(*devbackend::Fault::parse(GetParam().fault));

    std::optional<DomainError> failure;
    try {
        if (GetParam().isLogout) {
            runTask(session->services().logout());
        } else {
            runTask(session->services().deleteAccount());
        }
    } catch (const DomainError& error) {
        failure = error;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), GetParam().failure);
    EXPECT_EQ(requestsTo("/app/v1/auth/device"), 2u) << "the start's sign-in and the resend's";
    std::size_t sent = 0;
    for (const auto& request : backend->requests()) {
        sent += GetParam().isLogout ? request.path == "/app/v1/auth/logout"
                                    : request.method == "DELETE" && request.path == "/app/v1/me";
    }
    EXPECT_EQ(sent, GetParam().isLogout ? 2u : 1u) << "a deletion is never sent for the other account";

    ASSERT_TRUE(spinUntil([&] { return session->profile() && session->profile()->uid == other; }));
    EXPECT_EQ(storedAccount(), other);
    EXPECT_NE(other, first);
    EXPECT_EQ(session->state().authenticationGeneration, 2) << "the other account came by a sign-in";
    EXPECT_TRUE(notifications.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, AResendSignIn,
                         ::testing::Values(ResendIntoAnotherAccount{"Logout", "logout=code:2003,times:1", true,
                                                                    DomainError::Kind::EmailRequiredForLogout},
                                           ResendIntoAnotherAccount{"Deletion", "deleteAccount=code:2003,times:1",
                                                                    false,
                                                                    DomainError::Kind::AccountDeletionNotCompleted}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qiv
