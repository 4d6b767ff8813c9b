#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Stores/SessionStore.h"

#include "CoreKit/Digest.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/ScriptedSecureStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// Records, loading, whole-session saves and the conditional session updates.
namespace qiv {
namespace {

using test::bytesOf;
using test::keychainStatus;
using test::LogCapture;
using test::ScriptedSecureStore;
using Op = ScriptedSecureStore::Op;

Date sessionStoreAt(std::int64_t seconds) {
    return dateFromUnixMilliseconds(seconds * 1000);
}

UserProfileDTO profile(const std::string& uid) {
    return UserProfileDTO{uid,         std::nullopt, std::nullopt, false, "active", sessionStoreAt(1'600'000'000),
                          std::nullopt};
}

// A session of account `uid` (through its profile) with access token `token`.
StoredSession sessionStoreSession(const std::string& token, const std::optional<std::string>& uid = "A") {
    return StoredSession(token, sessionStoreAt(1'700'000'000), "refresh-" + token, sessionStoreAt(1'800'000'000),
                         uid ? std::optional(profile(*uid)) : std::nullopt);
}

TokenPairDTO sessionStoreTokens(const std::string& token) {
    return TokenPairDTO{token, sessionStoreAt(1'700'001'000), "refresh-" + token, sessionStoreAt(1'800'001'000)};
}

std::optional<std::string> sessionStoreStored(const ScriptedSecureStore& store, const std::string& key) {
    const auto contents = store.contents();
    const auto it = contents.find(key);
    if (it == contents.end()) return std::nullopt;
    return std::string(it->second.begin(), it->second.end());
}

const std::string kTokenKeys = R"("access_token":"secret-token","access_expires_at":"2023-11-14T22:13:20.000Z",)"
                               R"("refresh_token":"secret-refresh","refresh_expires_at":"2027-01-15T08:00:00.000Z")";

// Loading

TEST(SessionStoreLoading, ReadsTheSixRecordsOnceInOrder) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.current();
    store.pendingRecovery();
    store.lastKnownAccountId();
    const std::vector<ScriptedSecureStore::Call> expected{
        {Op::Get, "session.recovery.v1"},
        {Op::Get, "session.recovery-notice.v1"},
        {Op::Get, "session.v2"},
        {Op::Get, "session.pending-deletion.v1"},
        {Op::Get, "session.deletion-notice.v1"},
        {Op::Get, "session.ever-signed-in.v1"},
    };
    EXPECT_EQ(secure.calls(), expected);
}

TEST(SessionStoreLoading, UsesTheKeysItIsGiven) {
    ScriptedSecureStore secure({{"s", bytesOf("{" + kTokenKeys + "}")}});
    SessionStore store(secure, "s", "r", "p");
    EXPECT_TRUE(store.current());
    EXPECT_EQ(secure.calls().at(3), (ScriptedSecureStore::Call{Op::Get, "p"}));
    ScriptedSecureStore signedOut({{"r", bytesOf("signed_out")}});
    EXPECT_EQ(SessionStore(signedOut, "s", "r", "p").pendingRecovery(), SessionRecoveryReason::SignedOut);
}

TEST(SessionStoreLoading, AnyFailedReadLeavesTheStoreUnloadedUntilReadsSucceed) {
    ScriptedSecureStore secure({{"session.v2", bytesOf("{" + kTokenKeys + R"(,"account_id":"A"})")}});
    // Only the last of the six reads fails: what was read before is dropped too.
    secure.failOn(Op::Get, "session.ever-signed-in.v1", keychainStatus(-25291));
    SessionStore store(secure);
    LogCapture logs;

    EXPECT_EQ(store.current(), std::nullopt);
    EXPECT_TRUE(logs.contains(QStringLiteral("读取会话失败，稍后重试：安全存储返回意外状态 -25291")));
    EXPECT_EQ(store.lastKnownAccountId(), std::nullopt);
    EXPECT_EQ(store.pendingRecovery(), std::nullopt);
    EXPECT_THROW(store.checkReadable(), SessionStoreError);
    EXPECT_THROW(store.hasEverSignedIn(), SessionStoreError);
    EXPECT_THROW(store.lastKnownAccountIdChecked(), SessionStoreError);
    EXPECT_THROW(store.recordPendingRecovery(SessionRecoveryReason::SignedOut), SessionStoreError);
    EXPECT_THROW(store.abandonSession(SessionRecoveryReason::SignedOut), SessionStoreError);
    EXPECT_EQ(sessionStoreStored(secure, "session.recovery.v1"), std::nullopt)
        << "a failed checked call writes nothing";

    secure.clearFailures();
    ASSERT_TRUE(store.current());
    EXPECT_EQ(store.current()->accountId(), "A");
    EXPECT_NO_THROW(store.checkReadable());
    EXPECT_TRUE(store.hasEverSignedIn());
    EXPECT_EQ(store.lastKnownAccountIdChecked(), "A");
    EXPECT_FALSE(logs.joined().contains(QStringLiteral("secret-token")));
}

TEST(SessionStoreLoading, SessionWithoutProfileOrAccountLoadsWithoutAnAccount) {
    ScriptedSecureStore secure({{"session.v2", bytesOf("{" + kTokenKeys + "}")}});
    SessionStore store(secure);
    const auto current = store.current();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->accessToken, "secret-token");
    EXPECT_EQ(current->refreshExpiresAt, sessionStoreAt(1'800'000'000));
    EXPECT_EQ(current->user, std::nullopt);
    EXPECT_EQ(current->accountId(), std::nullopt);
    EXPECT_EQ(store.lastKnownAccountId(), std::nullopt);
}

TEST(SessionStoreLoading, UndecodableSessionIsDroppedWholeAndItsKeyRemoved) {
    const std::string user = R"("user":{"uid":"A","status":"active","created_at":"2020-01-01T00:00:00.000Z"})";
    const std::vector<std::pair<const char*, std::string>> cases{
        {"profile without email_bound", "{" + kTokenKeys + "," + user + "}"},
        {"no access token", R"({"access_expires_at":"2023-11-14T22:13:20.000Z","refresh_token":"secret-refresh",)"
                            R"("refresh_expires_at":"2027-01-15T08:00:00.000Z"})"},
        {"unreadable date", R"({"access_token":"secret-token","access_expires_at":"soon",)"
                            R"("refresh_token":"secret-refresh","refresh_expires_at":"2027-01-15T08:00:00.000Z"})"},
        {"pin that does not decode", "{" + kTokenKeys + R"(,"pinned_scope":{"scope":{"node_id":"n"}}})"},
        {"account id of another type", "{" + kTokenKeys + R"(,"account_id":7})"},
        {"not JSON", "{" + kTokenKeys},
        {"not UTF-8", "\xff\xfe"},
    };
    for (const auto& [label, text] : cases) {
        ScriptedSecureStore secure({{"session.v2", bytesOf(text)}});
        LogCapture logs;
        SessionStore store(secure);
        EXPECT_EQ(store.current(), std::nullopt) << label;
        EXPECT_EQ(sessionStoreStored(secure, "session.v2"), std::nullopt) << label;
        EXPECT_TRUE(logs.contains(QStringLiteral("会话数据损坏，已丢弃"))) << label;
        EXPECT_FALSE(logs.joined().contains(QStringLiteral("secret"))) << label;
        EXPECT_FALSE(store.hasEverSignedIn()) << label;
    }
}

TEST(SessionStoreLoading, FailedRemovalOfACorruptSessionIsSilent) {
    ScriptedSecureStore secure({{"session.v2", bytesOf("[]")}});
    secure.failOn(Op::Remove, "session.v2", keychainStatus(-1));
    LogCapture logs;
    SessionStore store(secure);
    EXPECT_EQ(store.current(), std::nullopt);
    EXPECT_FALSE(logs.contains(QStringLiteral("清除")));
}

TEST(SessionStoreLoading, RecoveryWordsLoadLenientlyAndNoticeWordsStrictly) {
    struct Case {
        std::string recovery;
        std::string notice;
        std::optional<SessionRecoveryReason> reason;
        std::optional<AccountDeletionNotice> expectedNotice;
    };
    const Case cases[] = {
        {"signed_out", "unconfirmed", SessionRecoveryReason::SignedOut, AccountDeletionNotice::Unconfirmed},
        {"device_already_registered", "not_completed", SessionRecoveryReason::DeviceAlreadyRegistered,
         AccountDeletionNotice::NotCompleted},
        {"from_a_later_version", "later", SessionRecoveryReason::DeviceRevoked, std::nullopt},
        {"Signed_Out", "\"unconfirmed\"", SessionRecoveryReason::DeviceRevoked, std::nullopt},
        {"\xff\xfe", "unconfirmed", std::nullopt, std::nullopt},
        {"signed_out", "\xff", SessionRecoveryReason::SignedOut, std::nullopt},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure(
            {{"session.recovery.v1", bytesOf(c.recovery)}, {"session.recovery-notice.v1", bytesOf(c.notice)}});
        SessionStore store(secure);
        EXPECT_EQ(store.pendingRecovery(), c.reason) << c.recovery;
        EXPECT_EQ(store.pendingRecoveryNotice(), c.expectedNotice) << c.recovery << " / " << c.notice;
        EXPECT_EQ(sessionStoreStored(secure, "session.recovery.v1"), c.recovery) << "an unreadable word stays stored";
    }
}

TEST(SessionStoreLoading, ComputerThatHeldAnAccountGetsTheMarkerAtFirstLoad) {
    struct Case {
        const char* label;
        std::map<std::string, Bytes> records;
        bool everSignedIn;
        std::size_t writes;
    };
    const Case cases[] = {
        {"session only", {{"session.v2", bytesOf("{" + kTokenKeys + "}")}}, true, 1},
        {"recovery reason only", {{"session.recovery.v1", bytesOf("signed_out")}}, true, 1},
        {"marker only", {{"session.ever-signed-in.v1", bytesOf("1")}}, true, 0},
        {"any marker byte counts", {{"session.ever-signed-in.v1", bytesOf("0")}}, true, 0},
        {"nothing", {}, false, 0},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure(c.records);
        SessionStore store(secure);
        EXPECT_EQ(store.hasEverSignedIn(), c.everSignedIn) << c.label;
        EXPECT_EQ(secure.count(Op::Set), c.writes) << c.label;
        if (c.writes > 0) EXPECT_EQ(sessionStoreStored(secure, "session.ever-signed-in.v1"), "1") << c.label;
    }
}

TEST(SessionStoreLoading, FailedMarkerWriteIsLoggedAndRetriedAtTheNextMark) {
    ScriptedSecureStore secure({{"session.v2", bytesOf("{" + kTokenKeys + "}")}});
    secure.failOn(Op::Set, "session.ever-signed-in.v1", keychainStatus(-61));
    LogCapture logs;
    SessionStore store(secure);
    EXPECT_TRUE(store.hasEverSignedIn()) << "memory knows it";
    EXPECT_TRUE(logs.contains(QStringLiteral("保存「本机有过账号」标记失败：安全存储返回意外状态 -61")));

    secure.clearFailures();
    store.save(sessionStoreSession("t2"));
    EXPECT_EQ(sessionStoreStored(secure, "session.ever-signed-in.v1"), "1");
    secure.clearCalls();
    store.save(sessionStoreSession("t3"));
    const auto calls = secure.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), ScriptedSecureStore::Call{Op::Set, "session.ever-signed-in.v1"}),
              0)
        << "written once known to be stored";
}

// Saving whole sessions

TEST(SessionStoreSave, WritesTheSessionAsSnakeCaseJSON) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    StoredSession value = sessionStoreSession("tok", "A");
    value.pinnedScope = CachedPinnedScopeRecord(PinnedScopeDTO{"node", "n1", std::nullopt, std::nullopt});
    store.save(value);
    EXPECT_EQ(sessionStoreStored(secure, "session.v2"),
              R"({"access_expires_at":"2023-11-14T22:13:20.000Z","access_token":"tok","account_id":"A",)"
              R"("pinned_scope":{"scope":{"node_id":"n1","scope":"node"}},)"
              R"("refresh_expires_at":"2027-01-15T08:00:00.000Z","refresh_token":"refresh-tok",)"
              R"("user":{"created_at":"2020-09-13T12:26:40.000Z","email_bound":false,"status":"active","uid":"A"}})");
    EXPECT_EQ(sessionStoreStored(secure, "session.ever-signed-in.v1"), "1");
    EXPECT_TRUE(store.hasEverSignedIn());

    SessionStore reopened(secure);
    EXPECT_EQ(reopened.current(), value);
}

TEST(SessionStoreSave, ANewSessionOfTheSameAccountKeepsTheCachedPin) {
    const CachedPinnedScopeRecord pin(PinnedScopeDTO{"country", std::nullopt, "JP", std::nullopt});
    struct Case {
        const char* label;
        StoredSession next;
        std::optional<CachedPinnedScopeRecord> expected;
    };
    StoredSession withOwnPin = sessionStoreSession("t2", "A");
    withOwnPin.pinnedScope = CachedPinnedScopeRecord();
    const Case cases[] = {
        {"same account, no pin", sessionStoreSession("t2", "A"), pin},
        {"same account, own record", withOwnPin, CachedPinnedScopeRecord()},
        {"another account", sessionStoreSession("t2", "B"), std::nullopt},
        {"no account", sessionStoreSession("t2", std::nullopt), std::nullopt},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure;
        SessionStore store(secure);
        StoredSession first = sessionStoreSession("t1", "A");
        first.pinnedScope = pin;
        store.save(first);
        store.save(c.next);
        EXPECT_EQ(store.current()->pinnedScope, c.expected) << c.label;
        EXPECT_EQ(SessionStore(secure).current()->pinnedScope, c.expected) << c.label << " (stored)";
    }
}

TEST(SessionStoreSave, GenerationRisesByOneForEachWholeSessionOnly) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    EXPECT_EQ(store.sessionGeneration(), SessionGeneration(0));
    store.save(sessionStoreSession("t1"));
    EXPECT_EQ(store.sessionGeneration(), SessionGeneration(1));
    AuthResultDTO auth{"t2", sessionStoreAt(1), "r2", sessionStoreAt(2), profile("A"), false};
    EXPECT_TRUE(store.save(auth, std::nullopt));
    EXPECT_EQ(store.sessionGeneration(), SessionGeneration(2));

    EXPECT_TRUE(store.updateTokens(sessionStoreTokens("t3"), SessionStore::fingerprint("t2")));
    EXPECT_TRUE(store.updateUser(profile("A")));
    EXPECT_TRUE(store.updatePinnedScope("A", std::nullopt));
    EXPECT_TRUE(store.clearTokens(SessionStore::fingerprint("t3"), std::nullopt, std::nullopt));
    EXPECT_EQ(store.sessionGeneration(), SessionGeneration(2));
    store.save(sessionStoreSession("t4"));
    store.abandonSession(SessionRecoveryReason::SignedOut);
    EXPECT_EQ(store.sessionGeneration(), SessionGeneration(3));
}

TEST(SessionStoreSave, SignInReplyIsStoredOnlyForTheGenerationReadBeforeSending) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.save(sessionStoreSession("t1", "A"));
    const std::string before = *sessionStoreStored(secure, "session.v2");
    const AuthResultDTO reply{"t2", sessionStoreAt(10), "r2", sessionStoreAt(20), profile("B"), true};

    EXPECT_FALSE(store.save(reply, SessionGeneration(0))) << "another session was saved after generation 0 was read";
    EXPECT_EQ(store.current(), sessionStoreSession("t1", "A"));
    EXPECT_EQ(sessionStoreStored(secure, "session.v2"), before);
    EXPECT_EQ(store.sessionGeneration(), SessionGeneration(1));

    EXPECT_TRUE(store.save(reply, SessionGeneration(1)));
    const StoredSession expected("t2", sessionStoreAt(10), "r2", sessionStoreAt(20), profile("B"), "B", std::nullopt);
    EXPECT_EQ(store.current(), expected);
    EXPECT_EQ(store.current()->storedAccountId, "B");
    EXPECT_EQ(store.sessionGeneration(), SessionGeneration(2));
}

TEST(SessionStoreSave, ClearsRecoveryTerminationResolutionAndPendingDeletion) {
    ScriptedSecureStore secure(
        {{"session.recovery.v1", bytesOf("signed_out")}, {"session.recovery-notice.v1", bytesOf("unconfirmed")}});
    SessionStore store(secure);
    store.save(sessionStoreSession("t1"));
    EXPECT_EQ(store.pendingRecovery(), std::nullopt);
    EXPECT_EQ(sessionStoreStored(secure, "session.recovery.v1"), std::nullopt);
    EXPECT_EQ(sessionStoreStored(secure, "session.recovery-notice.v1"), std::nullopt);

    const auto deletion = store.beginTermination(SessionTerminationOperation::DeleteAccount);
    store.markTerminationAwaitingConfirmation(deletion->id, sessionStoreAt(100));
    store.recordDeletionResolution(AccountDeletionResolution::Deleted);
    ASSERT_TRUE(sessionStoreStored(secure, "session.pending-deletion.v1"));

    store.save(sessionStoreSession("t2"));
    EXPECT_EQ(store.termination(), std::nullopt);
    EXPECT_EQ(store.takeDeletionResolution(), std::nullopt);
    EXPECT_EQ(sessionStoreStored(secure, "session.pending-deletion.v1"), std::nullopt);
}

TEST(SessionStoreSave, FailedWriteIsLoggedWithoutTheTokenAndMemoryKeepsTheSession) {
    ScriptedSecureStore secure;
    secure.failOn(Op::Set, "session.v2", keychainStatus(-34018));
    LogCapture logs;
    SessionStore store(secure);
    store.save(sessionStoreSession("secret-access"));
    EXPECT_EQ(store.current(), sessionStoreSession("secret-access"));
    EXPECT_TRUE(logs.contains(QStringLiteral("保存会话失败：安全存储返回意外状态 -34018")));
    EXPECT_FALSE(logs.joined().contains(QStringLiteral("secret")));
    EXPECT_EQ(logs.lines().front().level, QtCriticalMsg);
    EXPECT_EQ(logs.lines().front().category, QStringLiteral("com.veltrasso.client.storage"));
}

TEST(SessionStoreSave, SaveAfterAnUnreadableLoadRemovesTheStaleRecoveryReason) {
    ScriptedSecureStore secure(
        {{"session.recovery.v1", bytesOf("signed_out")}, {"session.recovery-notice.v1", bytesOf("unconfirmed")}});
    secure.failOn(Op::Get, std::nullopt, keychainStatus(-25308));
    SessionStore store(secure);
    store.save(sessionStoreSession("t1"));
    EXPECT_EQ(store.current(), sessionStoreSession("t1"));
    EXPECT_EQ(sessionStoreStored(secure, "session.recovery.v1"), std::nullopt);
    EXPECT_EQ(sessionStoreStored(secure, "session.recovery-notice.v1"), std::nullopt);

    secure.clearFailures();
    SessionStore relaunched(secure);
    EXPECT_EQ(relaunched.current(), sessionStoreSession("t1"));
    EXPECT_EQ(relaunched.pendingRecovery(), std::nullopt) << "no old reason beside the new session";
}

// Binding to a session

TEST(SessionStoreBinding, FingerprintIsTheLowercaseHexSHA256OfTheToken) {
    EXPECT_EQ(SessionStore::fingerprint("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(SessionStore::fingerprint("令牌"), Digest::sha256Hex(std::string_view("令牌")));
    ScriptedSecureStore secure;
    SessionStore store(secure);
    EXPECT_EQ(store.currentFingerprint(), std::nullopt);
    store.save(sessionStoreSession("abc"));
    EXPECT_EQ(store.currentFingerprint(), SessionStore::fingerprint("abc"));
    EXPECT_EQ(store.current()->fingerprint(), SessionStore::fingerprint("abc"));
}

TEST(SessionStoreBinding, SessionGenerationNeverReadsTheSecureStore) {
    ScriptedSecureStore secure({{"session.v2", bytesOf("{" + kTokenKeys + "}")}});
    SessionStore store(secure);
    EXPECT_EQ(store.sessionGeneration(), SessionGeneration(0));
    EXPECT_EQ(secure.count(Op::Get), 0u);
}

TEST(SessionStoreBinding, SnapshotLoadsAndReadsSessionAndGenerationTogether) {
    ScriptedSecureStore secure({{"session.v2", bytesOf("{" + kTokenKeys + "}")}});
    SessionStore store(secure);
    const auto first = store.snapshot();
    ASSERT_TRUE(first.session);
    EXPECT_EQ(first.session->accessToken, "secret-token");
    EXPECT_EQ(first.generation, SessionGeneration(0));
    EXPECT_EQ(first.fingerprint, SessionStore::fingerprint("secret-token"));
    store.save(sessionStoreSession("t2"));
    EXPECT_EQ(store.snapshot(), (SessionStore::Snapshot{sessionStoreSession("t2"), SessionGeneration(1),
                                                        SessionStore::fingerprint("t2")}));
}

TEST(SessionStoreBinding, UpdateTokensReplacesOnlyTheTokensOfTheSessionItWasGiven) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    StoredSession original = sessionStoreSession("t1", "A");
    original.pinnedScope = CachedPinnedScopeRecord();
    store.save(original);

    EXPECT_TRUE(store.updateTokens(sessionStoreTokens("t2"), SessionStore::fingerprint("t1")));
    EXPECT_FALSE(store.updateTokens(sessionStoreTokens("t3"), SessionStore::fingerprint("t1")))
        << "a refresh of a token that was already replaced";

    StoredSession expected = original;
    expected.accessToken = "t2";
    expected.accessExpiresAt = sessionStoreAt(1'700'001'000);
    expected.refreshToken = "refresh-t2";
    expected.refreshExpiresAt = sessionStoreAt(1'800'001'000);
    EXPECT_EQ(store.current(), expected);
    EXPECT_EQ(store.currentFingerprint(), SessionStore::fingerprint("t2"));
    EXPECT_EQ(SessionStore(secure).current(), expected) << "persisted";

    ScriptedSecureStore empty;
    EXPECT_FALSE(SessionStore(empty).updateTokens(sessionStoreTokens("t2"), SessionStore::fingerprint("t1")));
}

TEST(SessionStoreBinding, ClearTokensActsOnTheMatchingSessionOrOnNoneWithoutAFingerprint) {
    struct Case {
        const char* label;
        bool withSession;
        std::optional<std::string> fingerprint;
        bool acts;
    };
    const Case cases[] = {
        {"no session, no fingerprint", false, std::nullopt, true},
        {"no session, a fingerprint", false, SessionStore::fingerprint("t1"), false},
        {"session, no fingerprint", true, std::nullopt, false},
        {"session, another fingerprint", true, SessionStore::fingerprint("t0"), false},
        {"session, its fingerprint", true, SessionStore::fingerprint("t1"), true},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure;
        SessionStore store(secure);
        if (c.withSession) store.save(sessionStoreSession("t1"));
        EXPECT_EQ(store.clearTokens(c.fingerprint, SessionRecoveryReason::SignedInElsewhere,
                                    AccountDeletionNotice::NotCompleted),
                  c.acts)
            << c.label;
        if (c.acts) {
            EXPECT_EQ(store.current(), std::nullopt) << c.label;
            EXPECT_EQ(sessionStoreStored(secure, "session.v2"), std::nullopt) << c.label;
            EXPECT_EQ(store.pendingRecovery(), SessionRecoveryReason::SignedInElsewhere) << c.label;
            EXPECT_EQ(store.pendingRecoveryNotice(), AccountDeletionNotice::NotCompleted) << c.label;
            EXPECT_EQ(sessionStoreStored(secure, "session.recovery.v1"), "signed_in_elsewhere") << c.label;
            EXPECT_EQ(sessionStoreStored(secure, "session.recovery-notice.v1"),
                      R"({"notice":"not_completed","reason":"signed_in_elsewhere"})")
                << c.label;
        } else {
            EXPECT_EQ(store.current().has_value(), c.withSession) << c.label;
            EXPECT_EQ(store.pendingRecovery(), std::nullopt) << c.label;
            EXPECT_EQ(sessionStoreStored(secure, "session.recovery.v1"), std::nullopt) << c.label;
        }
    }
}

TEST(SessionStoreBinding, ClearingWithoutAReasonKeepsTheStoredReasonAndTheLastAccount) {
    ScriptedSecureStore secure({{"session.recovery.v1", bytesOf("token_reused")}});
    SessionStore store(secure);
    EXPECT_TRUE(store.clearTokens(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(store.pendingRecovery(), SessionRecoveryReason::TokenReused);
    EXPECT_EQ(sessionStoreStored(secure, "session.recovery.v1"), "token_reused");
}

TEST(SessionStoreBinding, ClearingASessionWithoutAReasonLeavesNoReasonAndKeepsTheLastAccount) {
    // A reason stored beside the session is left over from before it was
    // saved: clearing the session must not bring it back.
    ScriptedSecureStore secure({{"session.v2", bytesOf("{" + kTokenKeys + R"(,"account_id":"A"})")},
                                {"session.recovery.v1", bytesOf("token_reused")}});
    SessionStore store(secure);
    EXPECT_EQ(store.pendingRecovery(), std::nullopt);
    EXPECT_TRUE(store.clearTokens(SessionStore::fingerprint("secret-token"), std::nullopt, std::nullopt));
    EXPECT_EQ(store.current(), std::nullopt);
    EXPECT_EQ(store.pendingRecovery(), std::nullopt);
    EXPECT_EQ(sessionStoreStored(secure, "session.recovery.v1"), std::nullopt);
    EXPECT_EQ(SessionStore(secure).pendingRecovery(), std::nullopt);
    EXPECT_EQ(store.lastKnownAccountId(), "A");
    EXPECT_EQ(store.lastKnownAccountIdChecked(), "A");
    EXPECT_EQ(store.sessionGeneration(), SessionGeneration(0));
    EXPECT_EQ(SessionStore(secure).lastKnownAccountId(), std::nullopt) << "not kept across a restart";
}

TEST(SessionStoreBinding, FailedRemovalOfTheClearedSessionIsLoggedAndMemoryIsCleared) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.save(sessionStoreSession("t1"));
    secure.failOn(Op::Remove, "session.v2", keychainStatus(-25244));
    LogCapture logs;
    EXPECT_TRUE(store.clearTokens(SessionStore::fingerprint("t1"), std::nullopt, std::nullopt));
    EXPECT_EQ(store.current(), std::nullopt);
    EXPECT_TRUE(logs.contains(QStringLiteral("清除会话失败：安全存储返回意外状态 -25244")));
}

TEST(SessionStoreBinding, UpdateUserOnlyForTheSessionsOwnAccountOrOneWithout) {
    struct Case {
        const char* label;
        std::optional<StoredSession> session;
        bool stores;
    };
    const Case cases[] = {
        {"stored account A, profile of B",
         StoredSession("t", sessionStoreAt(1), "r", sessionStoreAt(2), std::nullopt, "A"), false},
        {"profile of A, profile of B", sessionStoreSession("t", "A"), false},
        {"no account, profile of B", sessionStoreSession("t", std::nullopt), true},
        {"account B, profile of B", sessionStoreSession("t", "B"), true},
        {"no session", std::nullopt, false},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure;
        SessionStore store(secure);
        if (c.session) store.save(*c.session);
        UserProfileDTO next = profile("B");
        next.email = "b@example.com";
        EXPECT_EQ(store.updateUser(next), c.stores) << c.label;
        if (c.stores) {
            EXPECT_EQ(store.current()->user, next) << c.label;
            EXPECT_EQ(SessionStore(secure).current()->user, next) << c.label << " (stored)";
            EXPECT_EQ(store.lastKnownAccountId(), "B") << c.label;
        } else if (c.session) {
            EXPECT_EQ(store.current(), c.session) << c.label;
        }
    }
}

TEST(SessionStoreBinding, ModifyCachedUserChangesOnlyTheProfileOfTheGivenAccount) {
    struct Case {
        const char* label;
        StoredSession session;
        std::optional<std::string> accountId;
        bool changes;
    };
    const Case cases[] = {
        {"no account given", sessionStoreSession("t", "A"), std::nullopt, false},
        {"another account", sessionStoreSession("t", "A"), "B", false},
        {"no profile", StoredSession("t", sessionStoreAt(1), "r", sessionStoreAt(2), std::nullopt, "A"), "A", false},
        {"its account", sessionStoreSession("t", "A"), "A", true},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure;
        SessionStore store(secure);
        store.save(c.session);
        bool ran = false;
        const bool changed = store.modifyCachedUser(c.accountId, [&](UserProfileDTO& user) {
            ran = true;
            user.emailBound = true;
            user.email = "a@example.com";
        });
        EXPECT_EQ(changed, c.changes) << c.label;
        EXPECT_EQ(ran, c.changes) << c.label;
        if (c.changes) {
            EXPECT_TRUE(SessionStore(secure).current()->user->emailBound) << c.label;
            EXPECT_EQ(store.current()->user->email, "a@example.com") << c.label;
        }
    }
}

TEST(SessionStoreBinding, CachedPinHasThreeStatesAndBelongsToTheSessionsAccount) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    EXPECT_FALSE(store.updatePinnedScope("A", std::nullopt)) << "no session";
    store.save(sessionStoreSession("t", "A"));
    EXPECT_EQ(store.cachedPinnedScope("A"), std::nullopt) << "nothing cached";

    EXPECT_TRUE(store.updatePinnedScope("A", std::nullopt));
    EXPECT_EQ(store.cachedPinnedScope("A"), CachedPinnedScopeRecord()) << "known to have no pin";
    EXPECT_NE(sessionStoreStored(secure, "session.v2")->find(R"("pinned_scope":{})"), std::string::npos);

    const PinnedScopeDTO pin{"province", std::nullopt, "CN", "GD"};
    EXPECT_TRUE(store.updatePinnedScope("A", pin));
    EXPECT_EQ(store.cachedPinnedScope("A"), CachedPinnedScopeRecord(pin));
    EXPECT_EQ(SessionStore(secure).cachedPinnedScope("A"), CachedPinnedScopeRecord(pin));

    const auto writes = secure.count(Op::Set);
    EXPECT_TRUE(store.updatePinnedScope("A", pin));
    EXPECT_EQ(secure.count(Op::Set), writes) << "the same record is not written again";

    EXPECT_FALSE(store.updatePinnedScope("B", std::nullopt));
    EXPECT_EQ(store.cachedPinnedScope("B"), std::nullopt);
    EXPECT_EQ(store.cachedPinnedScope("A"), CachedPinnedScopeRecord(pin));

    store.clearPinnedScope();
    EXPECT_EQ(store.cachedPinnedScope("A"), std::nullopt);
    EXPECT_EQ(SessionStore(secure).cachedPinnedScope("A"), std::nullopt);
}

TEST(SessionStoreBinding, LastKnownAccountIdPrefersTheStoredIdThenTheProfile) {
    ScriptedSecureStore secure({{"session.v2", bytesOf("{" + kTokenKeys +
                                                       R"(,"user":{"uid":"P","email_bound":false,"status":"active",)"
                                                       R"("created_at":"2020-01-01T00:00:00.000Z"}})")}});
    SessionStore store(secure);
    EXPECT_EQ(store.current()->storedAccountId, std::nullopt);
    EXPECT_EQ(store.lastKnownAccountId(), "P");

    store.save(StoredSession("t", sessionStoreAt(1), "r", sessionStoreAt(2), profile("P"), "S"));
    EXPECT_EQ(store.lastKnownAccountId(), "S");
    store.save(sessionStoreSession("t2", std::nullopt));
    EXPECT_EQ(store.lastKnownAccountId(), "S") << "a session without an account keeps the last one";
}

}  // namespace
}  // namespace qiv
