#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Stores/PendingDeletionTimeline.h"
#include "DataKit/Stores/SessionStore.h"
#include "DataKit/Stores/SessionTerminationEffects.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/ScriptedSecureStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Logout and deletion bookkeeping, the pending-deletion record, the deletion
// timeline and the termination effects.
namespace qiv {
namespace {

using test::bytesOf;
using test::keychainStatus;
using test::LogCapture;
using test::ScriptedSecureStore;
using Op = ScriptedSecureStore::Op;
using Stage = SessionTermination::Stage;
using namespace std::chrono_literals;

Date sessionStoreTerminationAt(std::int64_t seconds) {
    return dateFromUnixMilliseconds(seconds * 1000);
}

StoredSession sessionStoreTerminationSession(const std::string& token, const std::string& uid = "A") {
    const UserProfileDTO user{
        uid, std::nullopt, std::nullopt, false, "active", sessionStoreTerminationAt(1'600'000'000), std::nullopt};
    return StoredSession(token, sessionStoreTerminationAt(1'700'000'000), "refresh-" + token,
                         sessionStoreTerminationAt(1'800'000'000), user);
}

TokenPairDTO tokens(const std::string& token) {
    return TokenPairDTO{token, sessionStoreTerminationAt(1'700'001'000), "refresh-" + token,
                        sessionStoreTerminationAt(1'800'001'000)};
}

std::string fp(const std::string& token) {
    return SessionStore::fingerprint(token);
}

std::optional<std::string> sessionStoreTerminationStored(const ScriptedSecureStore& store, const std::string& key) {
    const auto contents = store.contents();
    const auto it = contents.find(key);
    if (it == contents.end()) return std::nullopt;
    return std::string(it->second.begin(), it->second.end());
}

std::string sessionRecord(const std::string& token, const std::string& uid) {
    return JSONCoding::encode(sessionStoreTerminationSession(token, uid), /*snakeCaseKeys=*/true);
}

const auto kRevokedKicked = SessionTerminationObservation::deviceRevoked(DeviceRevocationReason::Kicked);
const auto kBanned = SessionTerminationObservation::accountBanned();

// Terminations

TEST(SessionStoreTermination, BeginsOnlyWithASessionAndNumbersFromOne) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    EXPECT_EQ(store.beginTermination(SessionTerminationOperation::Logout), std::nullopt);
    EXPECT_EQ(store.termination(), std::nullopt);

    store.save(sessionStoreTerminationSession("t1", "A"));
    const auto first = store.beginTermination(SessionTerminationOperation::Logout);
    EXPECT_EQ(first, (SessionTermination{1, SessionTerminationOperation::Logout, fp("t1"), "A", Stage::Preparing,
                                         std::nullopt, std::nullopt}));
    const auto second = store.beginTermination(SessionTerminationOperation::DeleteAccount);
    EXPECT_EQ(second->id, 2u);
    EXPECT_EQ(store.termination(), second) << "a new termination replaces the old one";
    EXPECT_EQ(store.termination(fp("t1")), second);
    EXPECT_EQ(store.termination(fp("t0")), std::nullopt);
}

TEST(SessionStoreTermination, StageChangesActOnlyOnTheActiveId) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.save(sessionStoreTerminationSession("t1"));
    const auto id = store.beginTermination(SessionTerminationOperation::Logout)->id;

    store.markTerminationRequestInFlight(id + 1);
    EXPECT_EQ(store.termination()->stage, Stage::Preparing);
    store.markTerminationRequestInFlight(id);
    EXPECT_EQ(store.termination()->stage, Stage::RequestInFlight);
    store.markTerminationPreparing(id + 1);
    EXPECT_EQ(store.termination()->stage, Stage::RequestInFlight);
    store.markTerminationPreparing(id);
    EXPECT_EQ(store.termination()->stage, Stage::Preparing);
    store.markTerminationAwaitingConfirmation(id + 1, sessionStoreTerminationAt(5));
    EXPECT_EQ(store.termination()->unknownAt, std::nullopt);

    store.endTermination(id + 1);
    EXPECT_TRUE(store.termination()) << "an older id leaves the newer termination in place";
    store.endTermination(id);
    EXPECT_EQ(store.termination(), std::nullopt);

    const auto next = store.beginTermination(SessionTerminationOperation::Logout);
    store.endTermination(std::nullopt);
    EXPECT_EQ(store.termination(), std::nullopt) << "no id ends whatever is active";
    (void)next;
}

TEST(SessionStoreTermination, ObservationsAreKeptOnlyWhileTheRequestIsOutAndABanStays) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.save(sessionStoreTerminationSession("t1"));
    const auto id = store.beginTermination(SessionTerminationOperation::Logout)->id;

    store.recordTerminationObservation(kRevokedKicked, fp("t1"));
    EXPECT_EQ(store.termination()->observed, std::nullopt) << "ignored while preparing";

    store.markTerminationRequestInFlight(id);
    store.recordTerminationObservation(kRevokedKicked, fp("other"));
    EXPECT_EQ(store.termination()->observed, std::nullopt) << "another session's reply";
    store.recordTerminationObservation(kRevokedKicked, fp("t1"));
    EXPECT_EQ(store.termination()->observed, kRevokedKicked);
    store.recordTerminationObservation(kBanned, fp("t1"));
    store.recordTerminationObservation(SessionTerminationObservation::deviceRevoked(DeviceRevocationReason::Admin),
                                       fp("t1"));
    EXPECT_EQ(store.termination()->observed, kBanned);

    store.markTerminationRequestInFlight(id);
    EXPECT_EQ(store.termination()->observed, std::nullopt) << "a new request starts without observation";

    store.markTerminationAwaitingConfirmation(id, sessionStoreTerminationAt(10));
    store.recordTerminationObservation(kBanned, fp("t1"));
    EXPECT_EQ(store.termination()->observed, std::nullopt) << "ignored while awaiting confirmation";
}

TEST(SessionStoreTermination, FirstUnknownDateStays) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.save(sessionStoreTerminationSession("t1"));
    const auto id = store.beginTermination(SessionTerminationOperation::DeleteAccount)->id;
    store.markTerminationAwaitingConfirmation(id, sessionStoreTerminationAt(100));
    store.markTerminationPreparing(id);
    store.markTerminationAwaitingConfirmation(id, sessionStoreTerminationAt(200));
    EXPECT_EQ(store.termination()->unknownAt, sessionStoreTerminationAt(100));
}

TEST(SessionStoreTermination, PendingDeletionRecordFollowsTheDeletionAwaitingConfirmation) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.save(sessionStoreTerminationSession("t1", "A"));

    const auto logout = store.beginTermination(SessionTerminationOperation::Logout)->id;
    store.markTerminationAwaitingConfirmation(logout, sessionStoreTerminationAt(50));
    EXPECT_EQ(sessionStoreTerminationStored(secure, "session.pending-deletion.v1"), std::nullopt)
        << "only a deletion is kept";
    EXPECT_FALSE(store.hasPendingDeletion());

    const auto id = store.beginTermination(SessionTerminationOperation::DeleteAccount)->id;
    store.markTerminationRequestInFlight(id);
    EXPECT_EQ(sessionStoreTerminationStored(secure, "session.pending-deletion.v1"), std::nullopt);
    store.markTerminationAwaitingConfirmation(id, dateFromUnixMilliseconds(1'709'210'096'789));
    EXPECT_EQ(sessionStoreTerminationStored(secure, "session.pending-deletion.v1"),
              R"({"account_id":"A","fingerprint":")" + fp("t1") + R"(","unknown_at":"2024-02-29T12:34:56.789Z"})");
    EXPECT_TRUE(store.hasPendingDeletion());
    EXPECT_EQ(store.pendingDeletion(), store.termination());

    const auto writes = secure.count(Op::Set);
    store.markTerminationAwaitingConfirmation(id, sessionStoreTerminationAt(999));
    EXPECT_EQ(secure.count(Op::Set), writes) << "an unchanged record is not written again";

    ASSERT_TRUE(store.updateTokens(tokens("t2"), fp("t1")));
    EXPECT_EQ(store.termination()->fingerprint, fp("t2"));
    EXPECT_EQ(store.termination(fp("t1")), std::nullopt);
    EXPECT_NE(sessionStoreTerminationStored(secure, "session.pending-deletion.v1")->find(fp("t2")), std::string::npos);
    EXPECT_TRUE(store.hasPendingDeletion());

    store.endTermination(std::nullopt);
    EXPECT_EQ(sessionStoreTerminationStored(secure, "session.pending-deletion.v1"), std::nullopt);
    EXPECT_FALSE(store.hasPendingDeletion());
}

TEST(SessionStoreTermination, ClearingTheSessionLeavesTheTerminationToItsRunner) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.save(sessionStoreTerminationSession("t1"));
    const auto id = store.beginTermination(SessionTerminationOperation::DeleteAccount)->id;
    store.markTerminationAwaitingConfirmation(id, sessionStoreTerminationAt(10));
    ASSERT_TRUE(store.clearTokens(fp("t1"), std::nullopt, std::nullopt));
    EXPECT_TRUE(store.termination());
    EXPECT_TRUE(sessionStoreTerminationStored(secure, "session.pending-deletion.v1"));
    EXPECT_EQ(store.pendingDeletion(), std::nullopt) << "no session, so nothing awaits for it";
}

TEST(SessionStoreTermination, FailedPendingWriteIsLoggedAndRetriedAtTheNextSynchronisation) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.save(sessionStoreTerminationSession("t1"));
    const auto id = store.beginTermination(SessionTerminationOperation::DeleteAccount)->id;
    secure.failOn(Op::Set, "session.pending-deletion.v1", keychainStatus(-25299));
    LogCapture logs;
    store.markTerminationAwaitingConfirmation(id, sessionStoreTerminationAt(10));
    EXPECT_TRUE(logs.contains(QStringLiteral("保存删号待确认记录失败：安全存储返回意外状态 -25299")));
    EXPECT_TRUE(store.hasPendingDeletion()) << "memory keeps the termination";

    secure.clearFailures();
    store.markTerminationAwaitingConfirmation(id, sessionStoreTerminationAt(20));
    EXPECT_TRUE(sessionStoreTerminationStored(secure, "session.pending-deletion.v1"));
}

TEST(SessionStoreTermination, MatchingPendingDeletionIsRestoredAtLoad) {
    const std::string record =
        R"({"account_id":"A","fingerprint":")" + fp("t1") + R"(","unknown_at":"2024-02-29T12:34:56.789Z"})";
    ScriptedSecureStore secure({{"session.v2", bytesOf(sessionRecord("t1", "A"))},
                                {"session.pending-deletion.v1", bytesOf(record)},
                                {"session.ever-signed-in.v1", bytesOf("1")}});
    LogCapture logs;
    SessionStore store(secure);
    EXPECT_TRUE(store.hasPendingDeletion());
    EXPECT_EQ(store.pendingDeletion(), (SessionTermination{1, SessionTerminationOperation::DeleteAccount, fp("t1"), "A",
                                                           Stage::AwaitingConfirmation, std::nullopt,
                                                           dateFromUnixMilliseconds(1'709'210'096'789)}));
    EXPECT_EQ(sessionStoreTerminationStored(secure, "session.pending-deletion.v1"), record);
    EXPECT_EQ(secure.count(Op::Set), 0u) << "nothing to rewrite";
    EXPECT_TRUE(logs.contains(QStringLiteral("已恢复删号结果待确认的记录")));
    EXPECT_EQ(store.beginTermination(SessionTerminationOperation::Logout)->id, 2u);
}

TEST(SessionStoreTermination, PendingDeletionWithoutADateIsRestoredWithTheLoadTimeAndWrittenBack) {
    const std::string record = R"({"fingerprint":")" + fp("t1") + R"("})";
    ScriptedSecureStore secure(
        {{"session.v2", bytesOf(sessionRecord("t1", "A"))}, {"session.pending-deletion.v1", bytesOf(record)}});
    const Date loadTime = dateFromUnixMilliseconds(1'709'210'000'000);
    SessionStore store(secure, SessionStore::storageKey, SessionStore::recoveryStorageKey,
                       SessionStore::pendingDeletionStorageKey, [&] { return loadTime; });
    const auto pending = store.pendingDeletion();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->unknownAt, loadTime);
    EXPECT_EQ(pending->accountId, std::nullopt);
    EXPECT_EQ(sessionStoreTerminationStored(secure, "session.pending-deletion.v1"),
              R"({"fingerprint":")" + fp("t1") + R"(","unknown_at":"2024-02-29T12:33:20.000Z"})");
}

TEST(SessionStoreTermination, PendingDeletionThatDoesNotMatchIsRemovedAtLoad) {
    const std::string other = R"({"fingerprint":")" + fp("t0") + R"("})";
    const std::vector<std::pair<const char*, std::map<std::string, Bytes>>> cases{
        {"another session's token",
         {{"session.v2", bytesOf(sessionRecord("t1", "A"))}, {"session.pending-deletion.v1", bytesOf(other)}}},
        {"no session", {{"session.pending-deletion.v1", bytesOf(other)}}},
        {"undecodable",
         {{"session.v2", bytesOf(sessionRecord("t1", "A"))},
          {"session.pending-deletion.v1", bytesOf(R"({"account_id":"A"})")}}},
    };
    for (const auto& [label, records] : cases) {
        ScriptedSecureStore secure(records);
        SessionStore store(secure);
        EXPECT_FALSE(store.hasPendingDeletion()) << label;
        EXPECT_EQ(store.termination(), std::nullopt) << label;
        EXPECT_EQ(sessionStoreTerminationStored(secure, "session.pending-deletion.v1"), std::nullopt) << label;
    }

    ScriptedSecureStore failing(
        {{"session.v2", bytesOf(sessionRecord("t1", "A"))}, {"session.pending-deletion.v1", bytesOf(other)}});
    failing.failOn(Op::Remove, "session.pending-deletion.v1", keychainStatus(-4));
    LogCapture logs;
    EXPECT_FALSE(SessionStore(failing).hasPendingDeletion());
    EXPECT_TRUE(logs.contains(QStringLiteral("清除删号待确认记录失败：安全存储返回意外状态 -4")));
}

TEST(SessionStoreTermination, ResolutionIsHandedOverOnce) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    EXPECT_EQ(store.takeDeletionResolution(), std::nullopt);
    store.recordDeletionResolution(AccountDeletionResolution::NotDeleted);
    store.recordDeletionResolution(AccountDeletionResolution::Banned);
    EXPECT_EQ(store.takeDeletionResolution(), AccountDeletionResolution::Banned);
    EXPECT_EQ(store.takeDeletionResolution(), std::nullopt);
    EXPECT_EQ(secure.count(Op::Get), 0u) << "memory only";
}

// Decision values

TEST(SessionTerminationValues, PayloadsTakePartInEqualityAndDescriptions) {
    EXPECT_NE(SessionTerminationObservation::deviceRevoked(DeviceRevocationReason::Kicked),
              SessionTerminationObservation::deviceRevoked(DeviceRevocationReason::Admin));
    EXPECT_NE(SessionTerminationResponse::rejected(DomainError::network()),
              SessionTerminationResponse::notSent(DomainError::network()));
    EXPECT_NE(SessionTerminationResponse::rejected(DomainError::network()),
              SessionTerminationResponse::rejected(DomainError::sessionChanged()));
    EXPECT_NE(SessionTerminationResponse::noLocalSession(std::nullopt),
              SessionTerminationResponse::noLocalSession(SessionRecoveryReason::SignedOut));
    EXPECT_EQ(SessionTerminationResponse::success(), SessionTerminationResponse::success());
    EXPECT_NE(SessionDisposition::deviceRevoked(DeviceRevocationReason::Kicked),
              SessionDisposition::deviceRevoked(DeviceRevocationReason::Logout));

    const auto failed = SessionTerminationOutcome::failed(
        DomainError::accountDeletionUnconfirmed(), SessionDisposition::deviceRevoked(DeviceRevocationReason::Deleted));
    EXPECT_EQ(failed.description(),
              "failed(" + DomainError::accountDeletionUnconfirmed().code() + ", device_revoked(deleted))");
    EXPECT_NE(failed,
              SessionTerminationOutcome::failed(DomainError::accountDeletionUnconfirmed(), SessionDisposition::keep()));
    EXPECT_EQ(SessionTerminationOutcome::completed(SessionRecoveryReason::AccountDeleted).description(),
              "completed(account_deleted)");
    EXPECT_EQ(SessionTerminationOutcome::awaitingConfirmation().description(), "awaiting_confirmation");
}

// Deletion timeline

TEST(PendingDeletionTimeline, ClassifiesTheProbeAgainstTheUnknownDate) {
    const PendingDeletionTimeline timeline{30, 86400};
    SessionTermination termination{1,
                                   SessionTerminationOperation::DeleteAccount,
                                   "f",
                                   std::nullopt,
                                   Stage::AwaitingConfirmation,
                                   std::nullopt,
                                   sessionStoreTerminationAt(1'000'000)};
    const Date unknown = *termination.unknownAt;
    struct Case {
        const char* label;
        Date sentAt;
        bool hasServerTime;
        ConfirmationTiming expected;
    };
    const Case cases[] = {
        {"no server time, a day later", unknown + 24h + 1s, false, ConfirmationTiming::WithinWindow},
        {"before the unknown date", unknown - 1s, true, ConfirmationTiming::WithinWindow},
        {"at the unknown date", unknown, true, ConfirmationTiming::WithinWindow},
        {"1 ms before the window ends", unknown + 30s - 1ms, true, ConfirmationTiming::WithinWindow},
        {"exactly at the window's end", unknown + 30s, true, ConfirmationTiming::AfterWindow},
        {"1 ms before the maximum age", unknown + 86400s - 1ms, true, ConfirmationTiming::AfterWindow},
        {"exactly at the maximum age", unknown + 86400s, true, ConfirmationTiming::Expired},
        {"far later", Date::max(), true, ConfirmationTiming::Expired},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeline.timing(c.sentAt, c.hasServerTime, termination), c.expected) << c.label;
    }

    termination.unknownAt.reset();
    EXPECT_EQ(timeline.timing(unknown, true, termination), ConfirmationTiming::Expired) << "no unknown date";
    EXPECT_EQ(timeline.timing(unknown, false, termination), ConfirmationTiming::WithinWindow);
}

// Termination effects

class SessionTerminationEffectsTest : public ::testing::Test {
protected:
    SessionTerminationEffectsTest() : store_(secure_) {
        subscription_ = events_.subscribe([this](SessionInvalidationReason reason) {
            emitted_.push_back(reason);
            // What the store looked like when the event went out.
            sessionAtEmit_.push_back(store_.current().has_value());
            terminationAtEmit_.push_back(store_.termination().has_value());
        });
    }

    SessionTerminationEffects effects() { return SessionTerminationEffects{store_, events_}; }

    ScriptedSecureStore secure_;
    SessionStore store_;
    SessionEvents events_;
    SessionEvents::Subscription subscription_;
    std::vector<SessionInvalidationReason> emitted_;
    std::vector<bool> sessionAtEmit_;
    std::vector<bool> terminationAtEmit_;
};

TEST_F(SessionTerminationEffectsTest, RevocationTableMapsEveryServerReason) {
    const std::pair<DeviceRevocationReason, SessionRecoveryReason> table[] = {
        {DeviceRevocationReason::OverLimit, SessionRecoveryReason::SignedInElsewhere},
        {DeviceRevocationReason::Kicked, SessionRecoveryReason::RemovedFromAccount},
        {DeviceRevocationReason::Logout, SessionRecoveryReason::SignedOut},
        {DeviceRevocationReason::Deleted, SessionRecoveryReason::AccountDeleted},
        {DeviceRevocationReason::Rebind, SessionRecoveryReason::ReboundToOtherAccount},
        {DeviceRevocationReason::TokenReuse, SessionRecoveryReason::TokenReused},
        {DeviceRevocationReason::Admin, SessionRecoveryReason::DeviceRevoked},
        {DeviceRevocationReason::Unknown, SessionRecoveryReason::DeviceRevoked},
    };
    for (const auto& [revocation, recovery] : table) {
        EXPECT_EQ(recoveryReasonForRevocation(revocation), recovery) << toWire(revocation);
    }
}

TEST_F(SessionTerminationEffectsTest, KeepOnlyEndsTheTermination) {
    store_.save(sessionStoreTerminationSession("t1"));
    effects().fail(SessionDisposition::keep(), fp("t1"), std::nullopt, AccountDeletionNotice::Unconfirmed);
    const auto id = store_.beginTermination(SessionTerminationOperation::Logout)->id;
    EXPECT_TRUE(store_.termination());
    effects().fail(SessionDisposition::keep(), fp("t1"), id, std::nullopt);
    EXPECT_EQ(store_.termination(), std::nullopt);
    EXPECT_EQ(store_.current(), sessionStoreTerminationSession("t1"));
    EXPECT_EQ(store_.pendingRecovery(), std::nullopt);
    EXPECT_TRUE(emitted_.empty());
}

TEST_F(SessionTerminationEffectsTest, RevocationClearsTheSessionOfThatFingerprintWithItsReason) {
    store_.save(sessionStoreTerminationSession("t1"));
    const auto id = store_.beginTermination(SessionTerminationOperation::DeleteAccount)->id;
    effects().fail(SessionDisposition::deviceRevoked(DeviceRevocationReason::OverLimit), fp("t1"), id,
                   AccountDeletionNotice::NotCompleted);
    EXPECT_EQ(store_.current(), std::nullopt);
    EXPECT_EQ(store_.pendingRecovery(), SessionRecoveryReason::SignedInElsewhere);
    EXPECT_EQ(store_.pendingRecoveryNotice(), AccountDeletionNotice::NotCompleted);
    EXPECT_EQ(emitted_, std::vector{SessionInvalidationReason::DeviceRevoked});
    EXPECT_EQ(store_.termination(), std::nullopt);
    // Store first, then the event, then the end of the termination.
    EXPECT_EQ(sessionAtEmit_, std::vector{false});
    EXPECT_EQ(terminationAtEmit_, std::vector{true});
}

TEST_F(SessionTerminationEffectsTest, RevocationLeavesANewerSessionAlone) {
    store_.save(sessionStoreTerminationSession("t2", "B"));
    effects().fail(SessionDisposition::deviceRevoked(DeviceRevocationReason::Kicked), fp("t1"), std::nullopt,
                   std::nullopt);
    EXPECT_EQ(store_.current(), sessionStoreTerminationSession("t2", "B"));
    EXPECT_EQ(store_.pendingRecovery(), std::nullopt);
    EXPECT_EQ(emitted_, std::vector{SessionInvalidationReason::DeviceRevoked});
}

TEST_F(SessionTerminationEffectsTest, RevocationWithoutFingerprintRecordsAReasonOnlyWhenNoneIsRecorded) {
    effects().fail(SessionDisposition::deviceRevoked(DeviceRevocationReason::Admin), std::nullopt, std::nullopt,
                   std::nullopt);
    EXPECT_EQ(store_.pendingRecovery(), SessionRecoveryReason::DeviceRevoked);

    ScriptedSecureStore secure({{"session.recovery.v1", bytesOf("token_reused")}});
    SessionStore store(secure);
    SessionTerminationEffects{store, events_}.fail(SessionDisposition::deviceRevoked(DeviceRevocationReason::Admin),
                                                   std::nullopt, std::nullopt, AccountDeletionNotice::Unconfirmed);
    EXPECT_EQ(store.pendingRecovery(), SessionRecoveryReason::TokenReused);
    EXPECT_EQ(store.pendingRecoveryNotice(), std::nullopt);
    EXPECT_EQ(emitted_.size(), 2u);
}

TEST_F(SessionTerminationEffectsTest, BanAndInvalidTokensClearWithoutReasonAndEmitTheirOwnEvents) {
    struct Case {
        SessionDisposition disposition;
        SessionInvalidationReason event;
    };
    const Case cases[] = {
        {SessionDisposition::accountBanned(), SessionInvalidationReason::AccountBanned},
        {SessionDisposition::tokensInvalid(), SessionInvalidationReason::SessionExpired},
    };
    for (const auto& c : cases) {
        emitted_.clear();
        store_.save(sessionStoreTerminationSession("t1"));
        const auto id = store_.beginTermination(SessionTerminationOperation::Logout)->id;
        effects().fail(c.disposition, fp("t1"), id, AccountDeletionNotice::Unconfirmed);
        EXPECT_EQ(store_.current(), std::nullopt);
        EXPECT_EQ(store_.pendingRecovery(), std::nullopt);
        EXPECT_EQ(store_.termination(), std::nullopt);
        EXPECT_EQ(emitted_, std::vector{c.event});

        // Without a fingerprint nothing is cleared, but the event still goes out.
        store_.save(sessionStoreTerminationSession("t2"));
        effects().fail(c.disposition, std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(store_.current(), sessionStoreTerminationSession("t2"));
        EXPECT_EQ(emitted_, (std::vector{c.event, c.event}));
    }
}

TEST_F(SessionTerminationEffectsTest, CompletionRecordsItsReasonOverAnEarlierOne) {
    ScriptedSecureStore secure({{"session.recovery.v1", bytesOf("token_reused")}});
    SessionStore store(secure);
    SessionTerminationEffects{store, events_}.complete(SessionRecoveryReason::SignedOut, std::nullopt, std::nullopt);
    EXPECT_EQ(store.pendingRecovery(), SessionRecoveryReason::SignedOut);
    EXPECT_EQ(sessionStoreTerminationStored(secure, "session.recovery.v1"), "signed_out");
    EXPECT_TRUE(emitted_.empty()) << "completion announces nothing itself";
}

TEST_F(SessionTerminationEffectsTest, CompletionClearsOnlyItsOwnSession) {
    store_.save(sessionStoreTerminationSession("t1"));
    const auto id = store_.beginTermination(SessionTerminationOperation::DeleteAccount)->id;
    effects().complete(SessionRecoveryReason::AccountDeleted, fp("t1"), id);
    EXPECT_EQ(store_.current(), std::nullopt);
    EXPECT_EQ(store_.pendingRecovery(), SessionRecoveryReason::AccountDeleted);
    EXPECT_EQ(store_.termination(), std::nullopt);

    store_.save(sessionStoreTerminationSession("t2", "B"));
    const auto next = store_.beginTermination(SessionTerminationOperation::Logout)->id;
    effects().complete(SessionRecoveryReason::SignedOut, fp("t1"), id);
    EXPECT_EQ(store_.current(), sessionStoreTerminationSession("t2", "B")) << "a newer session survives";
    EXPECT_EQ(store_.pendingRecovery(), std::nullopt);
    EXPECT_EQ(store_.termination()->id, next) << "the stale id ends nothing";
    EXPECT_TRUE(emitted_.empty());
}

}  // namespace
}  // namespace qiv
