#include "DataKit/Stores/SessionStore.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/ScriptedSecureStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Recovery reasons, their notices and the deletion notice.
namespace qiv {
namespace {

using test::bytesOf;
using test::keychainStatus;
using test::LogCapture;
using test::ScriptedSecureStore;
using Op = ScriptedSecureStore::Op;
using Reason = SessionRecoveryReason;
using Notice = AccountDeletionNotice;

Date sessionStoreRecoveryAt(std::int64_t seconds) {
    return dateFromUnixMilliseconds(seconds * 1000);
}

StoredSession sessionStoreRecoverySession(const std::string& token, const std::optional<std::string>& uid = "A") {
    std::optional<UserProfileDTO> user;
    if (uid)
        user = UserProfileDTO{
            *uid, std::nullopt, std::nullopt, false, "active", sessionStoreRecoveryAt(1'600'000'000), std::nullopt};
    return StoredSession(token, sessionStoreRecoveryAt(1'700'000'000), "refresh-" + token,
                         sessionStoreRecoveryAt(1'800'000'000), user);
}

std::optional<std::string> stored(const ScriptedSecureStore& store, const std::string& key) {
    const auto contents = store.contents();
    const auto it = contents.find(key);
    if (it == contents.end()) return std::nullopt;
    return std::string(it->second.begin(), it->second.end());
}

std::string noticeRecord(const std::string& word, const std::optional<std::string>& account) {
    return account ? R"({"account_id":")" + *account + R"(","notice":")" + word + R"("})"
                   : R"({"notice":")" + word + R"("})";
}

// A store whose last signed-in account in this process was `account`, now without a session.
void signOut(SessionStore& store, const std::string& account) {
    store.save(sessionStoreRecoverySession("t-" + account, account));
    ASSERT_TRUE(store.clearTokens(SessionStore::fingerprint("t-" + account), std::nullopt, std::nullopt));
}

// ---- Recording reasons

TEST(SessionStoreRecovery, RecordingKeepsAnEarlierReasonWhileMarkingReplacesIt) {
    ScriptedSecureStore secure({{"session.recovery.v1", bytesOf("device_revoked")}});
    SessionStore store(secure);
    store.pendingRecovery();
    secure.clearCalls();
    EXPECT_EQ(store.recordPendingRecovery(Reason::SignedInElsewhere), Reason::DeviceRevoked);
    EXPECT_EQ(secure.count(Op::Set) + secure.count(Op::Remove), 0u) << "nothing new stored";

    EXPECT_TRUE(store.markPendingRecovery(Reason::SignedInElsewhere, std::nullopt));
    EXPECT_EQ(store.pendingRecovery(), Reason::SignedInElsewhere);
    EXPECT_EQ(stored(secure, "session.recovery.v1"), "signed_in_elsewhere");
}

TEST(SessionStoreRecovery, RecordingWithASessionStoresNothing) {
    struct Case {
        const char* label;
        std::map<std::string, Bytes> records;
        Reason expected;
    };
    const std::string sessionText = JSONCoding::encode(sessionStoreRecoverySession("t1"), true);
    const Case cases[] = {
        {"no stored reason", {{"session.v2", bytesOf(sessionText)}}, Reason::TokenReused},
        // A reason beside a stored session is left over from before the
        // session was saved (or from a clear that did not finish): not read.
        {"a left-over reason",
         {{"session.v2", bytesOf(sessionText)}, {"session.recovery.v1", bytesOf("signed_out")}},
         Reason::TokenReused},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure(c.records);
        SessionStore store(secure);
        store.current();
        secure.clearCalls();
        EXPECT_EQ(store.recordPendingRecovery(Reason::TokenReused), c.expected) << c.label;
        EXPECT_EQ(store.pendingRecovery(), std::nullopt) << c.label;
        EXPECT_EQ(secure.count(Op::Set) + secure.count(Op::Remove), 0u) << c.label;
        EXPECT_FALSE(store.markPendingRecovery(Reason::TokenReused, Notice::Unconfirmed)) << c.label;
        EXPECT_EQ(secure.count(Op::Set) + secure.count(Op::Remove), 0u) << c.label;
    }
}

TEST(SessionStoreRecovery, AccountDeletedDiscardsAWaitingDeletionNotice) {
    ScriptedSecureStore secure({{"session.deletion-notice.v1", bytesOf(noticeRecord("unconfirmed", "A"))}});
    SessionStore store(secure);
    EXPECT_EQ(store.recordPendingRecovery(Reason::AccountDeleted), Reason::AccountDeleted);
    EXPECT_EQ(stored(secure, "session.deletion-notice.v1"), std::nullopt);
    EXPECT_EQ(stored(secure, "session.recovery.v1"), "account_deleted");
    EXPECT_EQ(stored(secure, "session.recovery-notice.v1"), std::nullopt);
    EXPECT_EQ(store.pendingRecoveryNotice(), std::nullopt);

    // Marked with a notice of its own, that notice is kept.
    ScriptedSecureStore other({{"session.deletion-notice.v1", bytesOf(noticeRecord("unconfirmed", "A"))}});
    SessionStore marked(other);
    EXPECT_TRUE(marked.markPendingRecovery(Reason::AccountDeleted, Notice::NotCompleted));
    EXPECT_EQ(marked.pendingRecoveryNotice(), Notice::NotCompleted);
    EXPECT_EQ(stored(other, "session.deletion-notice.v1"), std::nullopt);
}

TEST(SessionStoreRecovery, DeletionNoticeOfTheLastAccountBecomesTheRecoveryNotice) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    signOut(store, "A");
    store.recordDeletionNotice(Notice::Unconfirmed, "A");
    EXPECT_EQ(stored(secure, "session.deletion-notice.v1"), noticeRecord("unconfirmed", "A"));

    EXPECT_EQ(store.recordPendingRecovery(Reason::SignedOut), Reason::SignedOut);
    EXPECT_EQ(store.pendingRecoveryNotice(), Notice::Unconfirmed);
    // The recovery notice names its reason and the account whose notice it took over.
    EXPECT_EQ(stored(secure, "session.recovery-notice.v1"),
              R"({"account_id":"A","notice":"unconfirmed","reason":"signed_out"})");
    EXPECT_EQ(stored(secure, "session.deletion-notice.v1"), std::nullopt);
}

TEST(SessionStoreRecovery, HandOverToTheRecoveryPageNeedsAKnownNoticeForTheLastAccount) {
    struct Case {
        const char* label;
        // Leaves `store` without a session and with a deletion notice waiting.
        std::function<void(ScriptedSecureStore&, std::unique_ptr<SessionStore>&)> arrange;
    };
    const Case cases[] = {
        {"notice for another account",
         [](ScriptedSecureStore&, std::unique_ptr<SessionStore>& store) {
             signOut(*store, "B");
             store->recordDeletionNotice(Notice::Unconfirmed, "A");
         }},
        {"notice without account",
         [](ScriptedSecureStore&, std::unique_ptr<SessionStore>& store) {
             signOut(*store, "A");
             store->recordDeletionNotice(Notice::Unconfirmed, std::nullopt);
         }},
        {"no last account after a restart",
         [](ScriptedSecureStore& secure, std::unique_ptr<SessionStore>& store) {
             signOut(*store, "A");
             store->recordDeletionNotice(Notice::NotCompleted, "A");
             store = std::make_unique<SessionStore>(secure);
         }},
        {"word of a later version",
         [](ScriptedSecureStore& secure, std::unique_ptr<SessionStore>& store) {
             secure.set(bytesOf(noticeRecord("postponed", "A")), "session.deletion-notice.v1");
             signOut(*store, "A");
         }},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure;
        auto store = std::make_unique<SessionStore>(secure);
        c.arrange(secure, store);
        EXPECT_EQ(store->recordPendingRecovery(Reason::DeviceRevoked), Reason::DeviceRevoked) << c.label;
        EXPECT_EQ(store->pendingRecoveryNotice(), std::nullopt) << c.label;
        EXPECT_TRUE(stored(secure, "session.deletion-notice.v1")) << c.label << ": the notice is kept";
    }
}

TEST(SessionStoreRecovery, NoticeNeedsAReason) {
    ScriptedSecureStore secure({{"session.recovery-notice.v1", bytesOf("unconfirmed")}});
    SessionStore store(secure);
    EXPECT_EQ(store.pendingRecovery(), std::nullopt);
    EXPECT_EQ(store.pendingRecoveryNotice(), std::nullopt);

    ASSERT_TRUE(store.clearTokens(std::nullopt, Reason::SignedOut, std::nullopt));
    EXPECT_EQ(store.pendingRecoveryNotice(), std::nullopt);
    EXPECT_EQ(stored(secure, "session.recovery-notice.v1"), std::nullopt)
        << "a reason written without a notice removes the stored one";
}

TEST(SessionStoreRecovery, SavingANewSessionClearsTheReasonAndBothKeys) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    ASSERT_TRUE(store.markPendingRecovery(Reason::RemovedFromAccount, Notice::NotCompleted));
    EXPECT_EQ(stored(secure, "session.recovery-notice.v1"),
              R"({"notice":"not_completed","reason":"removed_from_account"})");
    store.save(sessionStoreRecoverySession("t1"));
    EXPECT_EQ(store.pendingRecovery(), std::nullopt);
    EXPECT_EQ(store.pendingRecoveryNotice(), std::nullopt);
    EXPECT_EQ(stored(secure, "session.recovery.v1"), std::nullopt);
    EXPECT_EQ(stored(secure, "session.recovery-notice.v1"), std::nullopt);
}

TEST(SessionStoreRecovery, AbandoningDropsTheSessionItsTerminationAndRecordsTheReason) {
    ScriptedSecureStore secure(
        {{"session.recovery.v1", bytesOf("signed_out")}, {"session.recovery-notice.v1", bytesOf("unconfirmed")}});
    SessionStore store(secure);
    // An older reason and notice are replaced by the abandoned session's.
    ASSERT_TRUE(store.clearTokens(std::nullopt, Reason::SignedOut, Notice::Unconfirmed));
    store.save(sessionStoreRecoverySession("t1", "A"));
    const auto id = store.beginTermination(SessionTerminationOperation::DeleteAccount)->id;
    store.markTerminationAwaitingConfirmation(id, sessionStoreRecoveryAt(10));
    store.recordDeletionResolution(AccountDeletionResolution::Unconfirmed);
    ASSERT_TRUE(stored(secure, "session.pending-deletion.v1"));
    const auto generation = store.sessionGeneration();

    EXPECT_EQ(store.abandonSession(Reason::DeviceAlreadyRegistered), Reason::DeviceAlreadyRegistered);
    EXPECT_EQ(store.current(), std::nullopt);
    EXPECT_EQ(store.termination(), std::nullopt);
    EXPECT_EQ(store.takeDeletionResolution(), std::nullopt);
    EXPECT_EQ(stored(secure, "session.v2"), std::nullopt);
    EXPECT_EQ(stored(secure, "session.pending-deletion.v1"), std::nullopt);
    EXPECT_EQ(stored(secure, "session.recovery.v1"), "device_already_registered");
    EXPECT_EQ(store.lastKnownAccountId(), "A");
    EXPECT_EQ(store.sessionGeneration(), generation);

    // Without a session it only records the reason, replacing an older one and its notice.
    ASSERT_TRUE(store.markPendingRecovery(Reason::TokenReused, Notice::NotCompleted));
    EXPECT_EQ(store.abandonSession(Reason::SignedOut), Reason::SignedOut);
    EXPECT_EQ(store.pendingRecovery(), Reason::SignedOut);
    EXPECT_EQ(stored(secure, "session.recovery-notice.v1"), std::nullopt);
}

// ---- Deletion notices

TEST(SessionStoreRecovery, DeletionNoticeGoesOnlyToItsOwnSignedInAccountOnce) {
    struct Case {
        const char* label;
        std::optional<std::string> sessionAccount;
        std::string record;
        std::optional<Notice> expected;
    };
    const Case cases[] = {
        {"same account", "A", noticeRecord("not_completed", "A"), Notice::NotCompleted},
        {"another account", "B", noticeRecord("unconfirmed", "A"), std::nullopt},
        {"both without account", std::nullopt, noticeRecord("unconfirmed", std::nullopt), Notice::Unconfirmed},
        {"notice without account", "A", noticeRecord("unconfirmed", std::nullopt), std::nullopt},
        {"session without account", std::nullopt, noticeRecord("unconfirmed", "A"), std::nullopt},
        {"unknown word", "A", noticeRecord("postponed", "A"), std::nullopt},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure(
            {{"session.deletion-notice.v1", bytesOf(c.record)},
             {"session.v2", bytesOf(JSONCoding::encode(sessionStoreRecoverySession("t", c.sessionAccount), true))}});
        SessionStore store(secure);
        EXPECT_EQ(store.takeDeletionNotice(), c.expected) << c.label;
        EXPECT_EQ(stored(secure, "session.deletion-notice.v1"), std::nullopt) << c.label << ": discarded";
        EXPECT_EQ(store.takeDeletionNotice(), std::nullopt) << c.label << ": once";
    }
}

TEST(SessionStoreRecovery, WithoutASessionAKnownNoticeWaitsForTheRecoveryPage) {
    struct Case {
        std::string record;
        bool kept;
    };
    const Case cases[] = {
        {noticeRecord("unconfirmed", "A"), true},
        {noticeRecord("postponed", "A"), false},
    };
    for (const auto& c : cases) {
        ScriptedSecureStore secure({{"session.deletion-notice.v1", bytesOf(c.record)}});
        SessionStore store(secure);
        EXPECT_EQ(store.takeDeletionNotice(), std::nullopt) << c.record;
        EXPECT_EQ(stored(secure, "session.deletion-notice.v1").has_value(), c.kept) << c.record;
    }
}

TEST(SessionStoreRecovery, DeletedAccountNeverSeesADeletionNotice) {
    ScriptedSecureStore secure({{"session.recovery.v1", bytesOf("account_deleted")},
                                {"session.deletion-notice.v1", bytesOf(noticeRecord("unconfirmed", "A"))}});
    SessionStore store(secure);
    EXPECT_EQ(store.takeDeletionNotice(), std::nullopt);
    EXPECT_EQ(stored(secure, "session.deletion-notice.v1"), std::nullopt);
}

TEST(SessionStoreRecovery, UndecodableDeletionNoticeIsRemovedAtLoad) {
    ScriptedSecureStore secure({{"session.deletion-notice.v1", bytesOf(R"({"account_id":"A"})")}});
    SessionStore store(secure);
    EXPECT_EQ(store.takeDeletionNotice(), std::nullopt);
    EXPECT_EQ(stored(secure, "session.deletion-notice.v1"), std::nullopt);

    ScriptedSecureStore failing({{"session.deletion-notice.v1", bytesOf("notice")}});
    failing.failOn(Op::Remove, "session.deletion-notice.v1", keychainStatus(-9));
    LogCapture logs;
    SessionStore(failing).current();
    EXPECT_TRUE(logs.contains(QStringLiteral("清除无法识别的删号结论提示失败：安全存储返回意外状态 -9")));
}

TEST(SessionStoreRecovery, NewerDeletionNoticeReplacesTheOlderOne) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    store.recordDeletionNotice(Notice::Unconfirmed, "A");
    store.recordDeletionNotice(Notice::NotCompleted, std::nullopt);
    EXPECT_EQ(stored(secure, "session.deletion-notice.v1"), noticeRecord("not_completed", std::nullopt));
    store.save(sessionStoreRecoverySession("t", std::nullopt));
    EXPECT_EQ(store.takeDeletionNotice(), Notice::NotCompleted);
}

// ---- Failures

TEST(SessionStoreRecovery, FailedWritesAreLoggedAndMemoryKeepsTheNewValues) {
    ScriptedSecureStore secure;
    secure.failOn(Op::Set, std::nullopt, keychainStatus(-25300 - 8));
    LogCapture logs;
    SessionStore store(secure);
    ASSERT_TRUE(store.markPendingRecovery(Reason::SignedOut, Notice::Unconfirmed));
    store.recordDeletionNotice(Notice::NotCompleted, "A");
    EXPECT_EQ(store.pendingRecovery(), Reason::SignedOut);
    EXPECT_EQ(store.pendingRecoveryNotice(), Notice::Unconfirmed);
    EXPECT_TRUE(logs.contains(QStringLiteral("保存找回提示失败：安全存储返回意外状态 -25308")));
    EXPECT_TRUE(logs.contains(QStringLiteral("保存删号结论提示失败：安全存储返回意外状态 -25308")));
    // The notice record commits a reason with a notice: once it failed, the
    // reason is not written alone.
    EXPECT_EQ(secure.count(Op::Set), 2u);
    ASSERT_TRUE(store.markPendingRecovery(Reason::TokenReused, std::nullopt));
    EXPECT_EQ(store.pendingRecovery(), Reason::TokenReused);
    EXPECT_TRUE(logs.contains(QStringLiteral("保存找回原因失败：安全存储返回意外状态 -25308")));

    secure.clearFailures();
    secure.failOn(Op::Remove, std::nullopt, keychainStatus(-1));
    store.save(sessionStoreRecoverySession("t1", "B"));
    EXPECT_EQ(store.pendingRecovery(), std::nullopt) << "cleared in memory although the removal failed";
    EXPECT_EQ(store.takeDeletionNotice(), std::nullopt);
    EXPECT_EQ(store.takeDeletionNotice(), std::nullopt) << "discarded in memory";
    EXPECT_TRUE(logs.contains(QStringLiteral("清除删号结论提示失败：安全存储返回意外状态 -1")));
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(line.level, QtCriticalMsg) << line.text.toStdString();
    }
}

// ---- Concurrency

TEST(SessionStoreRecovery, ConcurrentRecordingsAllReceiveTheFirstReason) {
    ScriptedSecureStore secure;
    SessionStore store(secure);
    const Reason reasons[] = {Reason::DeviceRevoked,         Reason::SignedInElsewhere, Reason::RemovedFromAccount,
                              Reason::ReboundToOtherAccount, Reason::TokenReused,       Reason::SignedOut};
    std::vector<Reason> answers(std::size(reasons) * 4);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            answers[i] = store.recordPendingRecovery(reasons[i % std::size(reasons)]);
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();

    const auto winner = store.pendingRecovery();
    ASSERT_TRUE(winner);
    for (const auto answer : answers) EXPECT_EQ(answer, *winner);
    EXPECT_EQ(stored(secure, "session.recovery.v1"), std::string(toWire(*winner)));
    EXPECT_EQ(secure.count(Op::Set), 1u) << "the reason is written once";
}

}  // namespace
}  // namespace qiv
