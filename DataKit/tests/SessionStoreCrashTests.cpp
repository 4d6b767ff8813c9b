#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Stores/SessionStore.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/ScriptedSecureStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

// A crash at any point of an operation's writes: a restart reads the records
// as they were before the operation or as they are after it, never a mix.
namespace qiv {
namespace {

using test::LogCapture;
using test::ScriptedSecureStore;
using Reason = SessionRecoveryReason;
using Notice = AccountDeletionNotice;
using Records = std::map<std::string, Bytes>;

Date at(std::int64_t seconds) {
    return dateFromUnixMilliseconds(seconds * 1000);
}

const SessionStore::Now fixedNow = [] { return at(1'750'000'000); };

StoredSession session(const std::string& token, const std::string& uid) {
    return StoredSession(
        token, at(1'700'000'000), "refresh-" + token, at(1'800'000'000),
        UserProfileDTO{uid, std::nullopt, std::nullopt, false, "active", at(1'600'000'000), std::nullopt});
}

std::string fingerprintOf(const std::string& token) {
    return SessionStore::fingerprint(token);
}

// What a restart makes of the stored records, including what stays hidden
// until later: the recovery that shows once the session is cleared without
// a reason, and the deletion notice the store keeps.
struct RestartView {
    std::optional<std::string> sessionFingerprint;
    std::optional<StoredSession> session;
    std::optional<Reason> recovery;
    std::optional<Notice> recoveryNotice;
    std::optional<std::string> pendingDeletionFingerprint;
    std::optional<Date> pendingDeletionUnknownAt;
    bool everSignedIn = false;
    std::optional<Bytes> deletionNotice;
    std::optional<Reason> recoveryOnceSignedOut;
    std::optional<Notice> recoveryNoticeOnceSignedOut;
    bool operator==(const RestartView&) const = default;
};

// Tokens are not printed: the session shows as the start of its fingerprint.
std::string sessionStoreCrashDescribe(const RestartView& view) {
    std::ostringstream text;
    const auto word = [](const auto& value) { return value ? std::string(toWire(*value)) : std::string("none"); };
    const auto notice = [](const std::optional<Notice>& value) {
        if (!value) return std::string("none");
        return std::string(*value == Notice::NotCompleted ? "not_completed" : "unconfirmed");
    };
    text << "session " << (view.sessionFingerprint ? view.sessionFingerprint->substr(0, 8) : "none") << ", recovery "
         << word(view.recovery) << "/" << notice(view.recoveryNotice) << ", pending deletion "
         << (view.pendingDeletionFingerprint ? view.pendingDeletionFingerprint->substr(0, 8) : "none")
         << ", ever signed in " << view.everSignedIn << ", deletion notice "
         << (view.deletionNotice ? std::string(view.deletionNotice->begin(), view.deletionNotice->end()) : "none")
         << ", once signed out " << word(view.recoveryOnceSignedOut) << "/" << notice(view.recoveryNoticeOnceSignedOut);
    return text.str();
}

RestartView restart(const Records& records) {
    RestartView view;
    ScriptedSecureStore secure(records);
    SessionStore store(secure, SessionStore::storageKey, SessionStore::recoveryStorageKey,
                       SessionStore::pendingDeletionStorageKey, fixedNow);
    view.session = store.current();
    if (view.session) view.sessionFingerprint = view.session->fingerprint();
    view.recovery = store.pendingRecovery();
    view.recoveryNotice = store.pendingRecoveryNotice();
    if (const auto pending = store.pendingDeletion()) {
        view.pendingDeletionFingerprint = pending->fingerprint;
        view.pendingDeletionUnknownAt = pending->unknownAt;
    }
    view.everSignedIn = store.hasEverSignedIn();
    const auto kept = secure.contents();
    if (const auto it = kept.find(SessionStore::deletionNoticeStorageKey); it != kept.end()) {
        view.deletionNotice = it->second;
    }

    // Records the reader set aside must not come back once the session goes.
    if (view.session) {
        EXPECT_TRUE(store.clearTokens(view.session->fingerprint(), std::nullopt, std::nullopt));
        ScriptedSecureStore signedOut(secure.contents());
        SessionStore again(signedOut);
        view.recoveryOnceSignedOut = again.pendingRecovery();
        view.recoveryNoticeOnceSignedOut = again.pendingRecoveryNotice();
    } else {
        view.recoveryOnceSignedOut = view.recovery;
        view.recoveryNoticeOnceSignedOut = view.recoveryNotice;
    }
    return view;
}

struct Scenario {
    const char* label;
    Records initial;
    // Brings the store (memory and records) to the state before the operation.
    std::function<void(SessionStore&)> setup;
    std::function<void(SessionStore&)> operation;
};

void awaitDeletion(SessionStore& store) {
    const auto termination = store.beginTermination(SessionTerminationOperation::DeleteAccount);
    ASSERT_TRUE(termination);
    store.markTerminationAwaitingConfirmation(termination->id, at(1'740'000'000));
}

void signOutOf(SessionStore& store, const std::string& account) {
    store.save(session("t-" + account, account));
    ASSERT_TRUE(store.clearTokens(fingerprintOf("t-" + account), std::nullopt, std::nullopt));
}

const Scenario scenarios[] = {
    {"save on a fresh computer", {}, [](SessionStore&) {}, [](SessionStore& store) { store.save(session("t1", "A")); }},
    {"save over a recovery with its notice and a deletion notice",
     {},
     [](SessionStore& store) {
         ASSERT_TRUE(store.markPendingRecovery(Reason::SignedInElsewhere, Notice::Unconfirmed));
         store.recordDeletionNotice(Notice::NotCompleted, "B");
     },
     [](SessionStore& store) { store.save(session("t1", "A")); }},
    {"save over a session awaiting its deletion",
     {},
     [](SessionStore& store) {
         store.save(session("t0", "A"));
         awaitDeletion(store);
     },
     [](SessionStore& store) { store.save(session("t1", "B")); }},
    {"save of a sign-in at the current generation",
     {},
     [](SessionStore& store) { ASSERT_TRUE(store.markPendingRecovery(Reason::TokenReused, Notice::NotCompleted)); },
     [](SessionStore& store) {
         const AuthResultDTO sign{
             "t1", at(1'700'000'000), "refresh-t1", at(1'800'000'000),
             UserProfileDTO{"A", std::nullopt, std::nullopt, false, "active", at(1'600'000'000), std::nullopt}};
         EXPECT_TRUE(store.save(sign, store.sessionGeneration()));
     }},
    {"token refresh",
     {},
     [](SessionStore& store) { store.save(session("t0", "A")); },
     [](SessionStore& store) {
         EXPECT_TRUE(store.updateTokens(TokenPairDTO{"t1", at(1'700'001'000), "refresh-t1", at(1'800'001'000)},
                                        fingerprintOf("t0")));
     }},
    {"token refresh of a session awaiting its deletion",
     {},
     [](SessionStore& store) {
         store.save(session("t0", "A"));
         awaitDeletion(store);
     },
     [](SessionStore& store) {
         EXPECT_TRUE(store.updateTokens(TokenPairDTO{"t1", at(1'700'001'000), "refresh-t1", at(1'800'001'000)},
                                        fingerprintOf("t0")));
     }},
    {"clear without a reason",
     {},
     [](SessionStore& store) { store.save(session("t0", "A")); },
     [](SessionStore& store) { EXPECT_TRUE(store.clearTokens(fingerprintOf("t0"), std::nullopt, std::nullopt)); }},
    {"clear with a reason and a notice",
     {},
     [](SessionStore& store) { store.save(session("t0", "A")); },
     [](SessionStore& store) {
         EXPECT_TRUE(store.clearTokens(fingerprintOf("t0"), Reason::SignedInElsewhere, Notice::NotCompleted));
     }},
    {"clear with a reason of a session awaiting its deletion",
     {},
     [](SessionStore& store) {
         store.save(session("t0", "A"));
         awaitDeletion(store);
     },
     [](SessionStore& store) {
         EXPECT_TRUE(store.clearTokens(fingerprintOf("t0"), Reason::AccountDeleted, Notice::Unconfirmed));
     }},
    {"clear without a session: a reason and notice replace others",
     {},
     [](SessionStore& store) { ASSERT_TRUE(store.markPendingRecovery(Reason::TokenReused, Notice::Unconfirmed)); },
     [](SessionStore& store) {
         EXPECT_TRUE(store.clearTokens(std::nullopt, Reason::SignedOut, Notice::NotCompleted));
     }},
    {"clear without a session: a reason alone replaces a reason with a notice",
     {},
     [](SessionStore& store) { ASSERT_TRUE(store.markPendingRecovery(Reason::TokenReused, Notice::Unconfirmed)); },
     [](SessionStore& store) { EXPECT_TRUE(store.clearTokens(std::nullopt, Reason::SignedOut, std::nullopt)); }},
    {"a reason alone replaces an older version's reason and notice",
     {{SessionStore::recoveryStorageKey, test::bytesOf("token_reused")},
      {SessionStore::recoveryNoticeStorageKey, test::bytesOf("unconfirmed")}},
     [](SessionStore&) {},
     [](SessionStore& store) { EXPECT_TRUE(store.markPendingRecovery(Reason::SignedOut, std::nullopt)); }},
    {"a deletion starts awaiting confirmation",
     {},
     [](SessionStore& store) { store.save(session("t0", "A")); },
     [](SessionStore& store) { awaitDeletion(store); }},
    {"the awaited deletion ends",
     {},
     [](SessionStore& store) {
         store.save(session("t0", "A"));
         awaitDeletion(store);
     },
     [](SessionStore& store) { store.endTermination(std::nullopt); }},
    {"a session awaiting its deletion is abandoned",
     {},
     [](SessionStore& store) {
         store.save(session("t0", "A"));
         awaitDeletion(store);
     },
     [](SessionStore& store) { store.abandonSession(Reason::DeviceAlreadyRegistered); }},
    {"the deletion notice of the last account goes to the recovery page",
     {},
     [](SessionStore& store) {
         signOutOf(store, "A");
         store.recordDeletionNotice(Notice::Unconfirmed, "A");
     },
     [](SessionStore& store) { EXPECT_EQ(store.recordPendingRecovery(Reason::SignedOut), Reason::SignedOut); }},
    {"account deleted voids a waiting deletion notice",
     {},
     [](SessionStore& store) { store.recordDeletionNotice(Notice::Unconfirmed, "A"); },
     [](SessionStore& store) { store.recordPendingRecovery(Reason::AccountDeleted); }},
};

TEST(SessionStoreCrash, EveryWritePointReadsAsBeforeOrAfter) {
    LogCapture logs;  // the crashed writes are logged; keep them out of the output
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.label);
        const auto run = [&](std::optional<std::size_t> crashAfter, Records& before, std::size_t& writes) {
            ScriptedSecureStore secure(scenario.initial);
            SessionStore store(secure, SessionStore::storageKey, SessionStore::recoveryStorageKey,
                               SessionStore::pendingDeletionStorageKey, fixedNow);
            scenario.setup(store);
            before = secure.contents();
            const std::size_t start = secure.writeCount();
            if (crashAfter) secure.crashAfterWrites(*crashAfter);
            scenario.operation(store);
            writes = secure.writeCount() - start;
            return secure.contents();
        };

        Records before;
        std::size_t writes = 0;
        const Records after = run(std::nullopt, before, writes);
        ASSERT_GT(writes, 0u) << "the operation writes nothing";
        const RestartView beforeView = restart(before);
        const RestartView afterView = restart(after);
        ASSERT_NE(beforeView, afterView) << sessionStoreCrashDescribe(afterView);

        bool committed = false;
        for (std::size_t crashAfter = 0; crashAfter <= writes; ++crashAfter) {
            Records unused;
            std::size_t done = 0;
            const RestartView view = restart(run(crashAfter, unused, done));
            EXPECT_TRUE(view == beforeView || view == afterView)
                << "crash after " << crashAfter << " of " << writes
                << " writes reads: " << sessionStoreCrashDescribe(view)
                << "\n before: " << sessionStoreCrashDescribe(beforeView)
                << "\n after:  " << sessionStoreCrashDescribe(afterView);
            // One commit point: once a crash reads as after, later ones do too.
            if (committed) EXPECT_EQ(view, afterView) << "crash after " << crashAfter << " of " << writes;
            committed = committed || view == afterView;
        }
    }
}

}  // namespace
}  // namespace qiv
