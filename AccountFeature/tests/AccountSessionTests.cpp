#include "AccountFeature/Presentation/AccountDisplayText.h"
#include "AccountFeature/tests/AccountSessionFixture.h"

#include <QThread>

#include <functional>
#include <thread>

namespace qiv {
namespace {

using namespace test;
using Session = AccountSession;
using Reason = SessionInvalidationReason;

// ---- start-up

TEST_F(AccountSessionTest, StartsOnceRefreshingTheConfigurationBeforeTheSession) {
    auth.signIns = {AuthOutcome{accountProfile("u-dev"), true}};
    auto session = makeSession();
    EXPECT_EQ(session->state().phase, Session::Phase{Session::Starting{}});
    runTask(session->start());

    EXPECT_EQ(config.refreshes, 1);
    EXPECT_EQ(session->state().phase, Session::Phase(Session::SignedIn{accountProfile("u-dev"), false}));
    EXPECT_EQ(session->state().authenticationGeneration, 1);
    EXPECT_EQ(session->profile()->uid, "u-dev");
    EXPECT_TRUE(session->allowsConnectionCommands());
    EXPECT_EQ(hooks, std::vector<std::string>{"signedIn:u-dev"});

    // A second start does nothing: no refresh, no sign-in, and one subscription.
    runTask(session->start());
    EXPECT_EQ(config.refreshes, 1);
    EXPECT_EQ(auth.calls, (std::vector<std::string>{"pendingRecovery", "confirmLocalSession", "signInWithDevice"}));
}

TEST_F(AccountSessionTest, AStoredSessionShowsItsCopyUntilTheBackendAnswers) {
    auth.check = LocalSessionCheck::Usable;
    auth.cached = accountProfile("u1");
    account.profiles = {DomainError::network()};
    auto session = makeSession();
    runTask(session->start());
    EXPECT_EQ(session->state().phase, Session::Phase(Session::SignedIn{accountProfile("u1"), true}));

    account.profiles = {accountProfile("u1", "a@example.com")};
    EXPECT_TRUE(runTask(session->refreshProfile()));
    EXPECT_EQ(session->state().phase, Session::Phase(Session::SignedIn{accountProfile("u1", "a@example.com"), false}));
    EXPECT_EQ(hooks, (std::vector<std::string>{"signedIn:u1:stale", "updated:u1"}));
}

TEST_F(AccountSessionTest, AFailedStartCanBeRetried) {
    auth.signIns = {DomainError::network(), AuthOutcome{accountProfile("u1"), false}};
    auto session = makeSession();
    runTask(session->start());
    EXPECT_EQ(session->state().phase, Session::Phase(Session::Failed{DomainError::network()}));
    EXPECT_FALSE(session->allowsConnectionCommands());
    runTask(session->retry());
    EXPECT_EQ(session->profile()->uid, "u1");
}

// The application may go while the start still waits on the backend (the
// configuration's refresh, then the session's check). When that request then
// fails, the start must not go on through the destroyed session's use cases.
TEST_F(AccountSessionTest, ASessionGoneWhileItsStartWaitsAsksNothingMore) {
    enum class Held { ConfigRefresh, SessionCheck };
    const struct {
        const char* name;
        Held held;
        int configReads;
        std::vector<std::string> authCalls;
    } rows[] = {
        {"the configuration's refresh", Held::ConfigRefresh, 0, {}},
        {"the session's check", Held::SessionCheck, 1, {"pendingRecovery", "confirmLocalSession"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        config = ScriptedConfigRepository{};
        auth.calls.clear();
        auth.checkDelay = Nanoseconds{0};
        if (row.held == Held::ConfigRefresh) {
            config.clock = &clock;
            config.refreshDelay = 1s;
        } else {
            auth.checkDelay = 1s;
            auth.check = DomainError::network();
            auth.cached = accountProfile("u1");
        }
        auto session = makeSession();
        auto started = launch(completion(session->start()));
        settle();
        ASSERT_EQ(clock.pendingSleepers(), 1u);
        session.reset();
        clock.advance(1s);
        ASSERT_TRUE(spinUntil([&] { return started->done; }));
        EXPECT_TRUE(started->wasCancelled());
        EXPECT_EQ(config.reads, row.configReads);
        EXPECT_EQ(auth.calls, row.authCalls);
        EXPECT_TRUE(hooks.empty());
    }
}

// While starting only the most important reason is kept, and applied when start-up ends.
TEST_F(AccountSessionTest, EventsWhileStartingAreReducedToTheMostImportant) {
    const struct {
        const char* name;
        std::vector<Reason> events;
        std::function<bool(const Session::State&)> expected;
        std::vector<std::pair<QString, QString>> notifications;
    } rows[] = {
        {"an upgrade demand alone",
         {Reason::UpgradeRequired},
         [](const Session::State& s) {
             return s.upgradeRequired && std::holds_alternative<Session::SignedIn>(s.phase);
         },
         {}},
        {"a revocation outranks expiry and upgrade, which are dropped",
         {Reason::UpgradeRequired, Reason::DeviceRevoked, Reason::SessionExpired},
         [](const Session::State& s) {
             return !s.upgradeRequired &&
                    s.phase == Session::Phase(Session::Recovery{SessionRecoveryReason::DeviceRevoked, std::nullopt});
         },
         {{"本机已下线", "本机已下线（账号可能已在其他设备登录），请重新登录"}}},
        {"an equal reason does not replace the kept one",
         {Reason::LoggedOut, Reason::DeviceRevoked},
         [](const Session::State& s) {
             return s.phase == Session::Phase(Session::Recovery{SessionRecoveryReason::SignedOut, std::nullopt});
         },
         {}},
        {"a ban outranks everything",
         {Reason::DeviceRevoked, Reason::AccountBanned, Reason::LoggedOut},
         [](const Session::State& s) { return std::holds_alternative<Session::Banned>(s.phase); },
         {{"账号不可用", accountDisplayText(DomainError::accountBanned().userMessage())}}},
        {"an expiry signs the device in again",
         {Reason::SessionExpired, Reason::UpgradeRequired},
         [](const Session::State& s) {
             return !s.upgradeRequired && s.authenticationGeneration == 2 &&
                    s.phase == Session::Phase(Session::SignedIn{accountProfile("u2"), false});
         },
         {}},
    };
    for (const auto& row : rows) {
        hooks.clear();
        notifications.clear();
        auth = ScriptedAuthRepository(clock);
        auth.signInDelay = 1s;
        auth.signIns = {AuthOutcome{accountProfile("u1"), false}, AuthOutcome{accountProfile("u2"), false}};
        vpn.calls.clear();
        auto session = makeSession();
        auto started = launch(completion(session->start()));
        ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; })) << row.name;
        for (const Reason reason : row.events) events.emit(reason);
        settle();
        EXPECT_TRUE(std::holds_alternative<Session::Starting>(session->state().phase)) << row.name;
        // An expiry's new sign-in, applied before start-up ends, waits on the clock too.
        for (int step = 0; step < 3 && !started->done; ++step) {
            clock.advance(1s);
            spinUntil([&] { return started->done; }, 200ms);
        }
        ASSERT_TRUE(started->done) << row.name;
        settle();
        EXPECT_TRUE(row.expected(session->state())) << row.name;
        EXPECT_EQ(notifications, row.notifications) << row.name;
    }
}

TEST_F(AccountSessionTest, EventsAfterStartUpApplyAtOnce) {
    auto session = signedInSession("u1");
    events.emit(Reason::DeviceRevoked);
    ASSERT_TRUE(spinUntil([&] { return !session->isSignedIn(); }));
    EXPECT_EQ(session->state().phase,
              Session::Phase(Session::Recovery{SessionRecoveryReason::DeviceRevoked, std::nullopt}));
    EXPECT_EQ(hooks, (std::vector<std::string>{"signedOut", "reset"}));
    EXPECT_TRUE(session->coversWholeContent());
    ASSERT_EQ(notifications.size(), 1u);

    // The same event again changes nothing and posts nothing more.
    events.emit(Reason::DeviceRevoked);
    settle();
    EXPECT_EQ(notifications.size(), 1u);
    EXPECT_EQ(hooks.size(), 2u);
}

TEST_F(AccountSessionTest, EventsFromAnotherThreadApplyOnTheMainThread) {
    auto session = signedInSession("u1");
    std::vector<QThread*> changedOn;
    QObject::connect(session.get(), &AccountSession::changed, [&] { changedOn.push_back(QThread::currentThread()); });
    std::thread other([&] { events.emit(Reason::LoggedOut); });
    other.join();
    ASSERT_TRUE(spinUntil([&] { return !session->isSignedIn(); }));
    EXPECT_EQ(session->state().phase,
              Session::Phase(Session::Recovery{SessionRecoveryReason::SignedOut, std::nullopt}));
    ASSERT_FALSE(changedOn.empty());
    for (QThread* thread : changedOn) EXPECT_EQ(thread, QThread::currentThread());

    // Once the session is gone an event reaches nobody.
    session.reset();
    std::thread late([&] { events.emit(Reason::DeviceRevoked); });
    late.join();
    settle();
    EXPECT_TRUE(notifications.empty());
}

// ---- sign-in

TEST_F(AccountSessionTest, SignInRaisesTheGenerationPreparesThenAdoptsTheProfile) {
    auto session = signedInSession("u1");
    std::vector<std::string> order;
    const UserProfile other = accountProfile("u2", "b@example.com");
    auto login = [&]() -> QCoro::Task<UserProfile> {
        order.push_back("operation, preparations so far: " + std::to_string(preparation->calls));
        co_return other;
    };
    EXPECT_EQ(runTask(session->authenticate(login)), other);
    EXPECT_EQ(order, std::vector<std::string>{"operation, preparations so far: 1"});
    EXPECT_EQ(session->state().authenticationGeneration, 2);
    EXPECT_FALSE(session->state().isWorking);
    EXPECT_EQ(session->profile(), other);
    EXPECT_EQ(hooks, std::vector<std::string>{"signedIn:u2"});
}

TEST_F(AccountSessionTest, SwitchingAccountWithTheTunnelNotDownSwitchesNothing) {
    auto session = signedInSession("u1", "a@example.com");
    // The services' own preparation over the tunnel port, which stays up.
    session.reset();
    auth.signIns = {AuthOutcome{accountProfile("u1", "a@example.com"), false}};
    session = makeSession(false);
    runTask(session->start());
    vpn.status = VPNStatus::connected(clock.now());
    vpn.staysUp = true;

    auto login = [&]() -> QCoro::Task<UserProfile> {
        return session->services().loginWithEmail("b@example.com", "secret123");
    };
    try {
        runTask(session->authenticate(login));
        FAIL() << "switched under a running tunnel";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::VpnConfigurationFailed);
        EXPECT_EQ(error.detail(), "VPN 尚未完全断开，账号未切换。请稍后重试");
    }
    EXPECT_TRUE(auth.logins.empty());
    EXPECT_EQ(session->profile()->uid, "u1");
    EXPECT_FALSE(session->state().isWorking);
    EXPECT_EQ(vpn.calls, (std::vector<std::string>{"disconnectAndRemoveConfiguration", "currentStatus"}));
}

TEST_F(AccountSessionTest, ASecondOperationIsRefusedWhileOneRuns) {
    auto session = signedInSession("u1");
    preparation->delay = 5s;
    int operations = 0;
    auto login = [&]() -> QCoro::Task<UserProfile> {
        ++operations;
        co_return accountProfile("u2");
    };
    auto first = launch(session->authenticate(login));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    EXPECT_TRUE(session->state().isWorking);
    EXPECT_FALSE(session->allowsConnectionCommands());

    auto second = launch(session->authenticate(login));
    ASSERT_TRUE(spinUntil([&] { return second->done; }));
    EXPECT_EQ(second->domainError(), DomainError::sessionChanged());
    EXPECT_EQ(runTask(session->continueWithNewAccount()), std::nullopt);
    EXPECT_FALSE(runTask(session->refreshProfile()));

    clock.advance(5s);
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(operations, 1);
    EXPECT_EQ(preparation->calls, 1);
    EXPECT_EQ(session->profile()->uid, "u2");
}

TEST_F(AccountSessionTest, ASignInIsRefusedWhileALogoutRuns) {
    auto session = signedInSession("u1");
    telemetry.flushDelay = 10s;
    auto logout = launch(completion(session->services().logout()));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() >= 1; }));
    auto login = [&]() -> QCoro::Task<UserProfile> { co_return accountProfile("u2"); };
    auto refused = launch(session->authenticate(login));
    ASSERT_TRUE(spinUntil([&] { return refused->done; }));
    EXPECT_EQ(refused->domainError(), DomainError::sessionChanged());
    EXPECT_EQ(preparation->calls, 0);
    clock.advance(3s);
    ASSERT_TRUE(spinUntil([&] { return logout->done; }));
    // The flush the logout stopped waiting for ends before the clock goes.
    clock.advance(7s);
    ASSERT_TRUE(spinUntil([&] { return telemetry.finishedFlushes == 1; }));
}

TEST_F(AccountSessionTest, ACancelledSignInStopsAfterThePreparation) {
    auto session = signedInSession("u1");
    preparation->delay = 1s;
    CancelSource cancel;
    int operations = 0;
    auto login = [&]() -> QCoro::Task<UserProfile> {
        ++operations;
        co_return accountProfile("u2");
    };
    auto running = launch(session->authenticate(login, cancel.token()));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    cancel.cancel();
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return running->done; }));
    EXPECT_TRUE(running->wasCancelled());
    EXPECT_EQ(operations, 0);
    EXPECT_EQ(session->profile()->uid, "u1");
    EXPECT_FALSE(session->state().isWorking);
}

TEST_F(AccountSessionTest, AnEventDuringASignInAppliesOnlyIfTheSignInFailed) {
    for (const bool signInFails : {false, true}) {
        auto session = signedInSession("u1");
        preparation->delay = 1s;
        auto login = [&]() -> QCoro::Task<UserProfile> {
            if (signInFails) throw DomainError::network();
            co_return accountProfile("u2");
        };
        auto running = launch(session->authenticate(login));
        ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
        events.emit(Reason::DeviceRevoked);
        settle();
        EXPECT_TRUE(session->isSignedIn());
        clock.advance(1s);
        ASSERT_TRUE(spinUntil([&] { return running->done; }));
        settle();
        if (signInFails) {
            EXPECT_EQ(session->state().phase,
                      Session::Phase(Session::Recovery{SessionRecoveryReason::DeviceRevoked, std::nullopt}));
        } else {
            EXPECT_EQ(session->profile()->uid, "u2");
        }
        auth.pending.reset();
    }
}

// ---- logout and deletion

TEST_F(AccountSessionTest, LogoutEndsInRecoveryAsSignedOut) {
    auto session = signedInSession("u1", "a@example.com");
    vpn.status = VPNStatus::connected(clock.now());
    runTask(session->services().logout());
    ASSERT_TRUE(spinUntil([&] { return !session->isSignedIn(); }));
    EXPECT_EQ(session->state().phase,
              Session::Phase(Session::Recovery{SessionRecoveryReason::SignedOut, std::nullopt}));
    EXPECT_EQ(vpn.status, VPNStatus::disconnected());
    EXPECT_TRUE(notifications.empty());  // the user asked for it
    EXPECT_EQ(hooks, (std::vector<std::string>{"signedOut", "reset"}));
}

TEST_F(AccountSessionTest, DeletionLeftUnconfirmedThenConfirmed) {
    auto session = signedInSession("u1");
    const DeleteAccountUseCase& deletion = session->services().deleteAccount;

    account.deletion = AccountDeletionStatus::AwaitingConfirmation;
    EXPECT_EQ(runTask(deletion()), AccountDeletionStatus::AwaitingConfirmation);
    settle();
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_TRUE(runTask(deletion.hasPendingDeletion()));

    // Not settled yet: the account stays, with its notice handed out once.
    account.confirmations = {DomainError::accountDeletionUnconfirmed(), AccountDeletionStatus::Deleted};
    account.deletionNotice = AccountDeletionNotice::Unconfirmed;
    EXPECT_THROW(runTask(deletion.confirmPendingDeletion()), DomainError);
    EXPECT_EQ(runTask(deletion.takeDeletionNotice()), AccountDeletionNotice::Unconfirmed);
    EXPECT_EQ(runTask(deletion.takeDeletionNotice()), std::nullopt);
    EXPECT_TRUE(session->isSignedIn());

    // Confirmed: the repository's runner records the reason and announces it.
    EXPECT_EQ(runTask(deletion.confirmPendingDeletion()), AccountDeletionStatus::Deleted);
    auth.pending = SessionRecoveryReason::AccountDeleted;
    events.emit(Reason::AccountDeleted);
    ASSERT_TRUE(spinUntil([&] { return !session->isSignedIn(); }));
    EXPECT_EQ(session->state().phase,
              Session::Phase(Session::Recovery{SessionRecoveryReason::AccountDeleted, std::nullopt}));
    EXPECT_FALSE(runTask(deletion.hasPendingDeletion()));
}

TEST_F(AccountSessionTest, ADeletionThatTookEffectAtOnceEndsInRecovery) {
    auto session = signedInSession("u1");
    EXPECT_EQ(runTask(session->services().deleteAccount()), AccountDeletionStatus::Deleted);
    ASSERT_TRUE(spinUntil([&] { return !session->isSignedIn(); }));
    EXPECT_EQ(session->state().phase,
              Session::Phase(Session::Recovery{SessionRecoveryReason::AccountDeleted, std::nullopt}));
}

// ---- blocking errors

TEST_F(AccountSessionTest, ABannedAccountLosesItsTunnelThenShowsTheGate) {
    auto session = signedInSession("u1");
    vpn.status = VPNStatus::connected(clock.now());
    runTask(session->handleBlocking(DomainError::accountBanned()));
    EXPECT_EQ(session->state().phase, Session::Phase(Session::Banned{}));
    EXPECT_EQ(vpn.calls, (std::vector<std::string>{"currentStatus", "disconnectAndRemoveConfiguration"}));
    ASSERT_EQ(telemetry.tracked.size(), 1u);
    EXPECT_EQ(telemetry.tracked[0].props.at(TelemetryEvent::PropKey::trigger),
              TelemetryEvent::PropValue(std::string("system")));
    EXPECT_EQ(session->profile(), std::nullopt);
    EXPECT_TRUE(session->coversWholeContent());
    EXPECT_EQ(hooks, (std::vector<std::string>{"signedOut", "reset"}));

    session->collapseGate();
    EXPECT_FALSE(session->coversWholeContent());
}

TEST_F(AccountSessionTest, OnlyBanAndUpgradeAreBlocking) {
    auto session = signedInSession("u1");
    const Session::State before = session->state();
    for (const DomainError& error : {DomainError::network(), DomainError::deviceRevoked(),
                                     DomainError::sessionExpired(), DomainError::validation("x")}) {
        runTask(session->handleBlocking(error));
        EXPECT_EQ(session->state(), before) << error.code();
    }
    runTask(session->handleBlocking(DomainError::upgradeRequired()));
    EXPECT_TRUE(session->state().upgradeRequired);
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_TRUE(session->coversWholeContent());
    EXPECT_FALSE(session->allowsConnectionCommands());
}

// ---- profile

TEST_F(AccountSessionTest, ProfileRefreshOnlyWhileSignedInAndForTheSameSignIn) {
    auto idle = makeSession();
    EXPECT_FALSE(runTask(idle->refreshProfile()));
    EXPECT_TRUE(account.calls.empty());

    auto session = signedInSession("u1");
    account.profileDelay = 1s;
    account.profiles = {accountProfile("u1", "stale@example.com")};
    auto refreshing = launch(session->refreshProfile());
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    auto login = [&]() -> QCoro::Task<UserProfile> { co_return accountProfile("u2"); };
    runTask(session->authenticate(login));
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return refreshing->done; }));
    EXPECT_EQ(refreshing->value, false);
    EXPECT_EQ(session->profile(), accountProfile("u2"));

    account.profileDelay = 0s;
    account.profiles = {DomainError::accountBanned()};
    EXPECT_FALSE(runTask(session->refreshProfile()));
    EXPECT_EQ(session->state().phase, Session::Phase(Session::Banned{}));
}

TEST_F(AccountSessionTest, UpdateProfileReplacesOnlyASignedInProfile) {
    auto session = signedInSession("u1");
    session->updateProfile(accountProfile("u1", "bound@example.com"));
    EXPECT_EQ(session->profile(), accountProfile("u1", "bound@example.com"));
    EXPECT_EQ(hooks, std::vector<std::string>{"updated:u1"});

    runTask(session->handleBlocking(DomainError::accountBanned()));
    session->updateProfile(accountProfile("u1"));
    EXPECT_EQ(session->profile(), std::nullopt);
}

// ---- a new account

TEST_F(AccountSessionTest, ContinueWithNewAccountFromRecovery) {
    auth.pending = SessionRecoveryReason::DeviceRevoked;
    auto session = makeSession();
    runTask(session->start());
    ASSERT_TRUE(std::holds_alternative<Session::Recovery>(session->state().phase));

    auth.signIns = {AuthOutcome{accountProfile("u-new"), true}};
    EXPECT_EQ(runTask(session->continueWithNewAccount()), std::nullopt);
    EXPECT_EQ(session->profile()->uid, "u-new");
    EXPECT_EQ(preparation->calls, 1);
    EXPECT_EQ(session->state().authenticationGeneration, 1);
}

TEST_F(AccountSessionTest, ContinueWithNewAccountFailures) {
    const struct {
        DomainError failure;
        std::optional<QString> text;
        bool banned;
    } rows[] = {
        {DomainError::network(), accountDisplayText(DomainError::network().userMessage()), false},
        // The backend's "手机" reads "电脑" on this computer.
        {DomainError::business(3001, "这台手机无法注册"), QStringLiteral("这台电脑无法注册"), false},
        {DomainError::sessionChanged(), std::nullopt, false},
        {DomainError::accountBanned(), std::nullopt, true},
    };
    for (const auto& row : rows) {
        auth = ScriptedAuthRepository(clock);
        auth.pending = SessionRecoveryReason::SignedOut;
        auto session = makeSession();
        runTask(session->start());
        auth.signIns = {row.failure};
        EXPECT_EQ(runTask(session->continueWithNewAccount()), row.text) << row.failure.code();
        EXPECT_EQ(std::holds_alternative<Session::Banned>(session->state().phase), row.banned) << row.failure.code();
        EXPECT_FALSE(session->state().isWorking);
    }
}

// ---- quitting and disconnected work

TEST_F(AccountSessionTest, PreparingToQuit) {
    auto session = signedInSession("u1");
    preparation->failure = DomainError::vpnConfigurationFailed("not down");
    EXPECT_THROW(runTask(session->prepareForTermination()), DomainError);
    EXPECT_FALSE(session->state().terminationPending);

    preparation->failure.reset();
    runTask(session->prepareForTermination());
    EXPECT_TRUE(session->state().terminationPending);
    EXPECT_FALSE(session->allowsConnectionCommands());
    // A second request fails at once, without another preparation.
    EXPECT_THROW(runTask(session->prepareForTermination()), DomainError);
    EXPECT_EQ(preparation->calls, 2);
    auto login = [&]() -> QCoro::Task<UserProfile> { co_return accountProfile("u2"); };
    EXPECT_THROW(runTask(session->authenticate(login)), DomainError);
}

TEST_F(AccountSessionTest, PerformWhileDisconnectedRunsAfterThePreparationAsSessionWork) {
    auto session = signedInSession("u1");
    std::vector<std::string> seen;
    auto operation = [&]() -> QCoro::Task<void> {
        seen.push_back(std::to_string(preparation->calls) + (session->state().isWorking ? " working" : " idle"));
        co_return;
    };
    runTask(session->performWhileDisconnected(operation));
    EXPECT_EQ(seen, std::vector<std::string>{"1 working"});
    EXPECT_FALSE(session->state().isWorking);

    auto failing = [&]() -> QCoro::Task<void> { throw DomainError::network(); };
    EXPECT_THROW(runTask(session->performWhileDisconnected(failing)), DomainError);
    EXPECT_FALSE(session->state().isWorking);

    preparation->failure = DomainError::vpnConfigurationFailed("not down");
    EXPECT_THROW(runTask(session->performWhileDisconnected(operation)), DomainError);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(AccountSessionTest, ToastIsPublishedAndConsumed) {
    auto session = makeSession();
    const int before = changes;
    session->showToast(QStringLiteral("Qiv ID 已复制"));
    EXPECT_EQ(session->state().toast, QStringLiteral("Qiv ID 已复制"));
    session->consumeToast();
    EXPECT_EQ(session->state().toast, std::nullopt);
    EXPECT_EQ(changes, before + 2);
    session->consumeToast();
    EXPECT_EQ(changes, before + 2);  // no change, no signal
}

// ---- a session destroyed mid-await

template <class T>
QCoro::Task<bool> ended(QCoro::Task<T> task) {
    co_await std::move(task);
    co_return true;
}

// Whatever the session was waiting for answers after it is gone: nothing of it
// may be touched then (no hook, no notification, no state change).
TEST_F(AccountSessionTest, WorkHeldWhenTheSessionGoesLeavesItAlone) {
    using Held = std::shared_ptr<Launched<bool>>;
    const struct {
        const char* name;
        std::function<std::unique_ptr<Session>()> prepare;
        // Starts the work and leaves it suspended; null when it was started another way.
        std::function<Held(Session&)> hold;
    } rows[] = {
        {"start, in the device sign-in",
         [&] {
             auth.signIns = {AuthOutcome{accountProfile("u1"), false}};
             auth.signInDelay = 1s;
             return makeSession();
         },
         [](Session& s) { return launch(ended(s.start())); }},
        {"a sign-in, while the tunnel comes down",
         [&] {
             auto session = signedInSession("u1");
             preparation->delay = 1s;
             return session;
         },
         [](Session& s) {
             return launch(ended(s.authenticate([]() -> QCoro::Task<UserProfile> { co_return accountProfile("u2"); })));
         }},
        {"a new account whose preparation then asks for an upgrade",
         [&] {
             auth.pending = SessionRecoveryReason::SignedOut;
             auto session = makeSession();
             runTask(session->start());
             preparation->delay = 1s;
             preparation->failure = DomainError::upgradeRequired();
             return session;
         },
         [](Session& s) { return launch(ended(s.continueWithNewAccount())); }},
        {"a profile refresh, at the backend",
         [&] {
             auto session = signedInSession("u1");
             account.profiles = {accountProfile("u1", "new@example.com")};
             account.profileDelay = 1s;
             return session;
         },
         [](Session& s) { return launch(ended(s.refreshProfile())); }},
        {"disconnected work, while the tunnel comes down",
         [&] {
             auto session = signedInSession("u1");
             preparation->delay = 1s;
             return session;
         },
         [](Session& s) {
             return launch(ended(s.performWhileDisconnected([]() -> QCoro::Task<void> { co_return; })));
         }},
        {"a failing preparation to quit",
         [&] {
             auto session = signedInSession("u1");
             preparation->delay = 1s;
             preparation->failure = DomainError::network();
             return session;
         },
         [](Session& s) { return launch(ended(s.prepareForTermination())); }},
        {"a ban event, while the tunnel goes down",
         [&] {
             auto session = signedInSession("u1");
             vpn.status = VPNStatus::connected(clock.now());
             vpn.disconnectDelay = 1s;
             return session;
         },
         [&](Session&) -> Held {
             events.emit(Reason::AccountBanned);
             settle();
             return nullptr;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auth = ScriptedAuthRepository(clock);
        account = ScriptedAccountRepository(clock);
        vpn.status = VPNStatus::disconnected();
        vpn.disconnectDelay = 0s;
        preparation->delay = 0s;
        preparation->failure.reset();
        auto session = row.prepare();
        const Held held = row.hold(*session);
        ASSERT_GT(clock.pendingSleepers(), 0u) << "the work must be suspended when the session goes";
        hooks.clear();
        notifications.clear();
        const int before = changes;
        session.reset();
        clock.advance(1s);
        if (held) ASSERT_TRUE(spinUntil([&] { return held->done; }));
        settle();
        EXPECT_EQ(clock.pendingSleepers(), 0u);
        EXPECT_EQ(hooks, std::vector<std::string>{});
        EXPECT_TRUE(notifications.empty());
        EXPECT_EQ(changes, before);
    }
}

// An operation handed to the session runs only while the session lives: one
// whose preparation answers after the session went is never started.
TEST_F(AccountSessionTest, NoOperationStartsAfterTheSessionWent) {
    const struct {
        const char* name;
        std::function<std::shared_ptr<Launched<bool>>(Session&, int& runs)> hold;
    } rows[] = {
        {"a sign-in",
         [](Session& s, int& runs) {
             return launch(ended(s.authenticate([&runs]() -> QCoro::Task<UserProfile> {
                 ++runs;
                 co_return accountProfile("u2");
             })));
         }},
        {"disconnected work",
         [](Session& s, int& runs) {
             return launch(ended(s.performWhileDisconnected([&runs]() -> QCoro::Task<void> {
                 ++runs;
                 co_return;
             })));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auth = ScriptedAuthRepository(clock);
        auto session = signedInSession("u1");
        preparation->delay = 1s;
        int runs = 0;
        const auto held = row.hold(*session, runs);
        ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
        session.reset();
        clock.advance(1s);
        ASSERT_TRUE(spinUntil([&] { return held->done; }));
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(held->wasCancelled());
        preparation->delay = 0s;
    }
}

}  // namespace
}  // namespace qiv
