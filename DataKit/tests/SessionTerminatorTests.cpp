#include "APIClientTestSupport.h"
#include "DataKit/Repositories/SessionTerminator.h"
#include "DataKit/Stores/SessionTerminationEffects.h"
#include "TestSupport/RunTask.h"

#include <functional>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::APIClientHarness;
using test::errorKindOf;
using test::runTask;
using test::spinUntil;
using SessionTerminatorKind = DomainError::Kind;
using SessionTerminatorOp = SessionTerminationOperation;
using SessionTerminatorResult = SessionTerminator::RunResult;

const DeviceMetaDTO sessionTerminatorThisComputer{"ThinkPad X1", "Debian 12"};

struct SessionTerminatorHarness : APIClientHarness {
    SessionTerminator terminator{client, store, events,
                                 offset, clock, DeviceSignIn(client, store, identity, sessionTerminatorThisComputer)};

    SessionTerminatorHarness() { offset.update(unixMilliseconds(clock.now())); }

    // The reply of a device sign-in for `uid`.
    HTTPReply deviceReply(std::string uid, std::string access, bool isNew = false) {
        return envelope(0, {{"access_token", access},
                            {"access_expires_at", JSONCoding::formatDate(clock.now() + 1h)},
                            {"refresh_token", "R-" + uid},
                            {"refresh_expires_at", JSONCoding::formatDate(clock.now() + 720h)},
                            {"user",
                             {{"uid", uid},
                              {"email_bound", false},
                              {"status", "active"},
                              {"created_at", JSONCoding::formatDate(clock.now())}}},
                            {"is_new_account", isNew}});
    }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& request : transport.requests()) out.push_back(request.url.path().toStdString());
        return out;
    }
    std::optional<SessionTerminatorResult> run(SessionTerminatorOp op, std::optional<SessionTerminatorKind>* error) {
        std::optional<SessionTerminatorResult> result;
        *error = errorKindOf([&] { result = runTask(terminator.run(op)); });
        return result;
    }
};

const std::string logoutPath = "/base/app/v1/auth/logout";
const std::string deletePath = "/base/app/v1/me";  // DELETE
const std::string refreshPath = "/base/app/v1/auth/refresh";
const std::string devicePath = "/base/app/v1/auth/device";

// One request answered: what the run reports and leaves behind.
TEST(SessionTerminator, TheAnswerToTheRequestDecidesTheEnd) {
    struct Case {
        std::string name;
        SessionTerminatorOp op;
        std::function<void(SessionTerminatorHarness&)> answer;
        std::optional<SessionTerminatorResult> result;
        std::optional<SessionTerminatorKind> error;
        bool sessionKept;
        std::optional<SessionRecoveryReason> recovery;
        std::vector<SessionInvalidationReason> emitted;
    };
    const auto reply = [](HTTPReply r) { return [r](SessionTerminatorHarness& h) { h.transport.enqueue(r); }; };
    const auto lost = [](SessionTerminatorHarness& h) {
        h.transport.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out"));
    };
    const Case cases[] = {
        {"logout done",
         SessionTerminatorOp::Logout,
         reply(APIClientHarness::envelope(0)),
         SessionTerminatorResult::Completed,
         std::nullopt,
         false,
         SessionRecoveryReason::SignedOut,
         {}},
        {"deletion done",
         SessionTerminatorOp::DeleteAccount,
         reply(APIClientHarness::envelope(0)),
         SessionTerminatorResult::Completed,
         std::nullopt,
         false,
         SessionRecoveryReason::AccountDeleted,
         {}},
        {"logout needs an e-mail",
         SessionTerminatorOp::Logout,
         reply(APIClientHarness::failure(3010)),
         std::nullopt,
         SessionTerminatorKind::EmailRequiredForLogout,
         true,
         std::nullopt,
         {}},
        {"deletion of a revoked device",
         SessionTerminatorOp::DeleteAccount,
         reply(APIClientHarness::failure(2008, "over_limit")),
         std::nullopt,
         SessionTerminatorKind::AccountDeletionDeviceRevoked,
         false,
         SessionRecoveryReason::SignedInElsewhere,
         {SessionInvalidationReason::DeviceRevoked}},
        {"logout of a device revoked for the logout",
         SessionTerminatorOp::Logout,
         reply(APIClientHarness::failure(2008, "logout")),
         SessionTerminatorResult::Completed,
         std::nullopt,
         false,
         SessionRecoveryReason::SignedOut,
         {}},
        {"banned",
         SessionTerminatorOp::DeleteAccount,
         reply(APIClientHarness::failure(2009)),
         std::nullopt,
         SessionTerminatorKind::AccountBanned,
         false,
         std::nullopt,
         {SessionInvalidationReason::AccountBanned}},
        {"logout lost: tried again later",
         SessionTerminatorOp::Logout,
         lost,
         std::nullopt,
         SessionTerminatorKind::Network,
         true,
         std::nullopt,
         {}},
        {"deletion lost: pending",
         SessionTerminatorOp::DeleteAccount,
         lost,
         SessionTerminatorResult::AwaitingConfirmation,
         std::nullopt,
         true,
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionTerminatorHarness h;
        h.signIn("A1");
        c.answer(h);
        std::optional<SessionTerminatorKind> error;
        EXPECT_EQ(h.run(c.op, &error), c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(h.paths(), (std::vector{c.op == SessionTerminatorOp::Logout ? logoutPath : deletePath}));
        EXPECT_EQ(h.storedToken(), c.sessionKept ? std::optional<std::string>("A1") : std::nullopt);
        EXPECT_EQ(h.store.pendingRecovery(), c.recovery);
        EXPECT_EQ(h.emitted, c.emitted);
        if (c.result == SessionTerminatorResult::AwaitingConfirmation) {
            const auto pending = h.store.pendingDeletion();
            ASSERT_TRUE(pending);
            EXPECT_EQ(pending->unknownAt, h.offset.correctedNow());
        } else {
            EXPECT_EQ(h.store.termination(), std::nullopt) << "the termination is ended";
        }
    }
}

// A rejected access token is refreshed once and the request sent again with
// the new one; a second rejection signs the device in once and starts afresh.
TEST(SessionTerminator, RejectionRefreshThenOneResendAfterADeviceSignIn) {
    SessionTerminatorHarness h;
    h.signIn("A1");
    h.transport.enqueue(APIClientHarness::failure(2001));
    h.transport.enqueue(h.tokenPair("A2"));
    h.transport.enqueue(APIClientHarness::failure(2001));
    h.transport.enqueue(h.deviceReply("u1", "A3"));
    h.transport.enqueue(APIClientHarness::envelope(0));
    std::optional<SessionTerminatorKind> error;
    EXPECT_EQ(h.run(SessionTerminatorOp::Logout, &error), SessionTerminatorResult::Completed);
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(h.paths(), (std::vector{logoutPath, refreshPath, logoutPath, devicePath, logoutPath}));
    const auto requests = h.transport.requests();
    EXPECT_EQ(APIClientHarness::bearer(requests[2]), "Bearer A2");
    EXPECT_EQ(APIClientHarness::bearer(requests[4]), "Bearer A3");
    EXPECT_EQ(h.storedToken(), std::nullopt);
    EXPECT_EQ(h.store.pendingRecovery(), SessionRecoveryReason::SignedOut);
}

// A device sign-in that lands in another account never has that account deleted.
TEST(SessionTerminator, ADeletionIsNeverSentForAnotherAccount) {
    SessionTerminatorHarness h;
    h.signIn("A1", "u1");
    h.transport.enqueue(APIClientHarness::failure(2003));
    h.transport.enqueue(h.deviceReply("u9", "B1"));
    std::optional<SessionTerminatorKind> error;
    EXPECT_EQ(h.run(SessionTerminatorOp::DeleteAccount, &error), std::nullopt);
    EXPECT_EQ(error, SessionTerminatorKind::AccountDeletionNotCompleted);
    EXPECT_EQ(h.paths(), (std::vector{deletePath, devicePath}));
    EXPECT_EQ(h.storedToken(), "B1");
}

// The device sign-in of a resend lands in another account (u9, session B1).
// A logout goes on and ends that account's session; a deletion is not sent for
// it. Whatever leaves the other account's session stored is announced, so
// that the account session follows the store.
TEST(SessionTerminator, AResendIntoAnotherAccount) {
    using Reason = SessionInvalidationReason;
    const struct {
        const char* name;
        SessionTerminatorOp op;
        std::optional<HTTPReply> secondReply;  // to the request sent for u9
        std::optional<SessionTerminatorResult> result;
        std::optional<SessionTerminatorKind> error;
        std::vector<std::string> paths;
        std::optional<std::string> stored;
        std::vector<Reason> emitted;
    } rows[] = {
        {"a logout ends the other account's session",
         SessionTerminatorOp::Logout,
         APIClientHarness::envelope(0),
         SessionTerminatorResult::Completed,
         std::nullopt,
         {logoutPath, devicePath, logoutPath},
         std::nullopt,
         {}},
        {"a logout the other account refuses",
         SessionTerminatorOp::Logout,
         APIClientHarness::failure(3010),
         std::nullopt,
         SessionTerminatorKind::EmailRequiredForLogout,
         {logoutPath, devicePath, logoutPath},
         "B1",
         {Reason::SessionExpired}},
        {"a deletion",
         SessionTerminatorOp::DeleteAccount,
         std::nullopt,
         std::nullopt,
         SessionTerminatorKind::AccountDeletionNotCompleted,
         {deletePath, devicePath},
         "B1",
         {Reason::SessionExpired}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SessionTerminatorHarness h;
        h.signIn("A1", "u1");
        h.transport.enqueue(APIClientHarness::failure(2003));
        h.transport.enqueue(h.deviceReply("u9", "B1"));
        if (row.secondReply) h.transport.enqueue(*row.secondReply);
        std::optional<SessionTerminatorKind> error;
        EXPECT_EQ(h.run(row.op, &error), row.result);
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(h.paths(), row.paths);
        if (row.secondReply) EXPECT_EQ(APIClientHarness::bearer(h.transport.requests().back()), "Bearer B1");
        EXPECT_EQ(h.storedToken(), row.stored);
        EXPECT_EQ(h.emitted, row.emitted);
        EXPECT_EQ(h.store.termination(), std::nullopt);
    }
}

TEST(SessionTerminator, AnExpiringTokenIsRefreshedBeforeTheFirstSend) {
    for (const auto& [life, refreshes] : {std::pair{30s, true}, std::pair{31s, false}}) {
        SCOPED_TRACE(life.count());
        SessionTerminatorHarness h;
        h.signIn("A1", "u1", life);
        if (refreshes) h.transport.enqueue(h.tokenPair("A2"));
        h.transport.enqueue(APIClientHarness::envelope(0));
        std::optional<SessionTerminatorKind> error;
        EXPECT_EQ(h.run(SessionTerminatorOp::Logout, &error), SessionTerminatorResult::Completed);
        EXPECT_EQ(h.paths(), (refreshes ? std::vector{refreshPath, logoutPath} : std::vector{logoutPath}));
        EXPECT_EQ(APIClientHarness::bearer(h.transport.requests().back()), refreshes ? "Bearer A2" : "Bearer A1");
    }
}

// Without a stored session the device signs in to reach the server and logs
// that session out; with a recorded reason the session already ended.
TEST(SessionTerminator, LogoutWithoutASession) {
    {
        SessionTerminatorHarness h;
        h.transport.enqueue(h.deviceReply("u1", "A5"));
        h.transport.enqueue(APIClientHarness::envelope(0));
        std::optional<SessionTerminatorKind> error;
        EXPECT_EQ(h.run(SessionTerminatorOp::Logout, &error), SessionTerminatorResult::Completed);
        EXPECT_EQ(h.paths(), (std::vector{devicePath, logoutPath}));
        EXPECT_EQ(APIClientHarness::bearer(h.transport.requests().back()), "Bearer A5");
        EXPECT_EQ(h.storedToken(), std::nullopt);
    }
    {
        SessionTerminatorHarness h;
        h.signIn("A1");
        ASSERT_TRUE(h.store.clearTokens(SessionStore::fingerprint("A1"), SessionRecoveryReason::RemovedFromAccount,
                                        std::nullopt));
        std::optional<SessionTerminatorKind> error;
        EXPECT_EQ(h.run(SessionTerminatorOp::Logout, &error), SessionTerminatorResult::Completed);
        EXPECT_EQ(h.transport.requestCount(), 0u);
        EXPECT_EQ(h.store.pendingRecovery(), SessionRecoveryReason::RemovedFromAccount);
    }
}

// A deletion whose result was lost is confirmed only after its window, on the
// manual clock; an unconfirmed one never asks before then.
TEST(SessionTerminator, ALostDeletionIsConfirmedAfterTheWindow) {
    SessionTerminatorHarness h;
    h.signIn("A1");
    h.transport.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out"));
    std::optional<SessionTerminatorKind> error;
    ASSERT_EQ(h.run(SessionTerminatorOp::DeleteAccount, &error), SessionTerminatorResult::AwaitingConfirmation);

    h.clock.advance(10s);
    EXPECT_EQ(runTask(h.terminator.confirmPendingDeletion(false)), SessionTerminatorResult::AwaitingConfirmation);
    EXPECT_EQ(h.transport.requestCount(), 1u) << "no probe inside the window";

    h.transport.enqueue(APIClientHarness::failure(2008, "deleted"));
    auto task = h.terminator.confirmPendingDeletion(true);
    std::optional<SessionTerminatorResult> result;
    auto driver = [&](QCoro::Task<SessionTerminatorResult> t) -> QCoro::Task<void> { result = co_await std::move(t); };
    auto running = driver(std::move(task));
    ASSERT_TRUE(spinUntil([&] { return h.clock.pendingSleepers() == 1; }));
    h.clock.advance(20s);
    EXPECT_EQ(h.transport.requestCount(), 1u) << "20 s is not yet past the window";
    h.clock.advance(50ms);
    runTask(std::move(running));
    EXPECT_EQ(result, SessionTerminatorResult::Completed);
    EXPECT_EQ(h.paths(), (std::vector{deletePath, refreshPath}));
    EXPECT_EQ(h.storedToken(), std::nullopt);
    EXPECT_FALSE(h.store.pendingDeletion());
    EXPECT_EQ(h.store.pendingRecovery(), SessionRecoveryReason::AccountDeleted);
    EXPECT_EQ(h.emitted, (std::vector{SessionInvalidationReason::AccountDeleted}));
}

TEST(SessionTerminator, ACancelledWaitChangesNothing) {
    SessionTerminatorHarness h;
    h.signIn("A1");
    h.transport.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out"));
    std::optional<SessionTerminatorKind> error;
    ASSERT_EQ(h.run(SessionTerminatorOp::DeleteAccount, &error), SessionTerminatorResult::AwaitingConfirmation);
    CancelSource cancel;
    std::optional<SessionTerminatorResult> result;
    auto driver = [&](QCoro::Task<SessionTerminatorResult> t) -> QCoro::Task<void> { result = co_await std::move(t); };
    auto running = driver(h.terminator.confirmPendingDeletion(true, cancel.token()));
    ASSERT_TRUE(spinUntil([&] { return h.clock.pendingSleepers() == 1; }));
    cancel.cancel();
    runTask(std::move(running));
    EXPECT_EQ(result, SessionTerminatorResult::AwaitingConfirmation);
    EXPECT_EQ(h.transport.requestCount(), 1u);
    EXPECT_TRUE(h.store.pendingDeletion());
}

// What a confirmation concludes from its probe after the window.
TEST(SessionTerminator, ConfirmationConclusions) {
    struct Case {
        std::string name;
        HTTPReply probe;
        std::optional<SessionTerminatorResult> result;
        std::optional<SessionTerminatorKind> error;
        bool sessionKept;
        std::optional<AccountDeletionNotice> notice;
    };
    const Case cases[] = {
        {"the account still answers",
         {},
         std::nullopt,
         SessionTerminatorKind::AccountDeletionNotCompleted,
         true,
         AccountDeletionNotice::NotCompleted},
        {"a bad signature says nothing", APIClientHarness::failure(2005), SessionTerminatorResult::AwaitingConfirmation,
         std::nullopt, true, std::nullopt},
        {"banned", APIClientHarness::failure(2009), std::nullopt, SessionTerminatorKind::AccountBanned, false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionTerminatorHarness h;
        h.signIn("A1");
        h.transport.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out"));
        std::optional<SessionTerminatorKind> runError;
        ASSERT_EQ(h.run(SessionTerminatorOp::DeleteAccount, &runError), SessionTerminatorResult::AwaitingConfirmation);
        h.clock.advance(31s);
        h.transport.enqueue(c.probe.status == 0 ? h.tokenPair("A2") : c.probe);
        std::optional<SessionTerminatorResult> result;
        const auto error = errorKindOf([&] { result = runTask(h.terminator.confirmPendingDeletion(false)); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(h.store.current().has_value(), c.sessionKept);
        EXPECT_EQ(h.store.takeDeletionNotice(), c.notice);
        EXPECT_EQ(h.store.pendingDeletion().has_value(), c.result == SessionTerminatorResult::AwaitingConfirmation);
    }
}

// A conclusion another request recorded is reported once; with nothing to
// confirm, a recorded deletion still reads as done.
TEST(SessionTerminator, RecordedResolutionsAndNothingToConfirm) {
    SessionTerminatorHarness h;
    h.store.recordDeletionResolution(AccountDeletionResolution::Banned);
    EXPECT_EQ(errorKindOf([&] { runTask(h.terminator.confirmPendingDeletion(false)); }),
              SessionTerminatorKind::AccountBanned);
    EXPECT_EQ(errorKindOf([&] { runTask(h.terminator.confirmPendingDeletion(false)); }),
              SessionTerminatorKind::AccountDeletionNotCompleted);
    (void)h.store.markPendingRecovery(SessionRecoveryReason::AccountDeleted, std::nullopt);
    EXPECT_EQ(runTask(h.terminator.confirmPendingDeletion(false)), SessionTerminatorResult::Completed);
    h.signIn("A1");
    EXPECT_EQ(errorKindOf([&] { runTask(h.terminator.confirmPendingDeletion(false)); }),
              SessionTerminatorKind::AccountDeletionNotCompleted);
    EXPECT_EQ(h.transport.requestCount(), 0u);
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

// Another request concludes the deletion while the probe is out: its
// conclusion is reported once and the probe's answer is not applied over it.
TEST(SessionTerminator, AnOvertakenConfirmationReportsTheNewerConclusion) {
    SessionTerminatorHarness h;
    h.signIn("A1");
    h.transport.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out"));
    std::optional<SessionTerminatorKind> error;
    ASSERT_EQ(h.run(SessionTerminatorOp::DeleteAccount, &error), SessionTerminatorResult::AwaitingConfirmation);
    h.clock.advance(31s);

    auto held = h.transport.enqueueHeld(h.tokenPair("A2"));  // alone, it would mean "not deleted"
    std::optional<SessionTerminatorResult> result;
    std::optional<SessionTerminatorKind> confirmError;
    auto driver = [&](QCoro::Task<SessionTerminatorResult> t) -> QCoro::Task<void> {
        try {
            result = co_await std::move(t);
        } catch (const DomainError& e) {
            confirmError = e.kind();
        }
    };
    auto running = driver(h.terminator.confirmPendingDeletion(false));
    ASSERT_TRUE(spinUntil([&] { return held->isWaiting(); }));
    // What the client does when another signed reply concludes the deletion.
    const auto pending = h.store.pendingDeletion();
    ASSERT_TRUE(pending);
    SessionTerminationEffects{h.store, h.events}.complete(SessionRecoveryReason::AccountDeleted, pending->fingerprint,
                                                          pending->id);
    h.store.recordDeletionResolution(AccountDeletionResolution::Deleted);
    held->release();
    runTask(std::move(running));

    EXPECT_EQ(confirmError, std::nullopt);
    EXPECT_EQ(result, SessionTerminatorResult::Completed);
    EXPECT_EQ(h.store.takeDeletionResolution(), std::nullopt) << "reported once";
    EXPECT_EQ(h.store.takeDeletionNotice(), std::nullopt) << "no 'not completed' notice over the conclusion";
    EXPECT_EQ(h.storedToken(), std::nullopt);
    EXPECT_EQ(h.store.pendingRecovery(), SessionRecoveryReason::AccountDeleted);
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

// A second call for a session that is already being ended leaves the first
// termination alone and sends nothing.
TEST(SessionTerminator, ASecondCallLeavesTheActiveTerminationAlone) {
    {
        SessionTerminatorHarness h;
        h.signIn("A1");
        const auto first = h.store.beginTermination(SessionTerminatorOp::Logout);
        ASSERT_TRUE(first);
        std::optional<SessionTerminatorKind> error;
        EXPECT_EQ(h.run(SessionTerminatorOp::Logout, &error), std::nullopt);
        EXPECT_EQ(error, SessionTerminatorKind::SessionChanged);
        EXPECT_EQ(h.store.termination(), first);
        EXPECT_EQ(h.storedToken(), "A1");
        EXPECT_EQ(h.transport.requestCount(), 0u);
    }
    {
        SessionTerminatorHarness h;
        h.signIn("A1");
        h.transport.enqueueError(TransportError(TransportError::Kind::Timeout, "timed out"));
        std::optional<SessionTerminatorKind> error;
        ASSERT_EQ(h.run(SessionTerminatorOp::DeleteAccount, &error), SessionTerminatorResult::AwaitingConfirmation);
        const auto pending = h.store.pendingDeletion();
        EXPECT_EQ(h.run(SessionTerminatorOp::DeleteAccount, &error), SessionTerminatorResult::AwaitingConfirmation);
        EXPECT_EQ(h.run(SessionTerminatorOp::Logout, &error), std::nullopt);
        EXPECT_EQ(error, SessionTerminatorKind::AccountDeletionPending);
        EXPECT_EQ(h.store.pendingDeletion(), pending);
        EXPECT_EQ(h.transport.requestCount(), 1u);
    }
}

}  // namespace
}  // namespace qiv
