#include "DataKit/Stores/SessionStore.h"

#include "CoreKit/Hex.h"
#include "CoreKit/KeychainStore.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

// Against the real Secret Service, which scripts/test provides as a
// throw-away, unlocked keyring on a private D-Bus session.
TEST(SessionStoreKeychain, SessionSurvivesANewStoreAndClearingRemovesIt) {
    // Parallel test processes share the keyring: a service of our own.
    const std::string service = "com.veltrasso.client.tests.session." + Hex::random(8);
    KeychainStore keychain(service);
    try {
        keychain.get(SessionStore::storageKey);
    } catch (const SecureStoreError& error) {
        FAIL() << "The Secret Service is not reachable (" << error.what() << "); run through scripts/test.";
    }

    const UserProfileDTO user{
        "acct-1", "D-1", "a@example.com", true, "active", dateFromUnixMilliseconds(1'600'000'000'123), std::nullopt};
    StoredSession session("access-1", dateFromUnixMilliseconds(1'700'000'000'456), "refresh-1",
                          dateFromUnixMilliseconds(1'800'000'000'789), user);
    session.pinnedScope = CachedPinnedScopeRecord(PinnedScopeDTO{"node", "n-7", std::nullopt, std::nullopt});
    {
        SessionStore store(keychain);
        store.save(session);
    }
    {
        KeychainStore reopenedKeychain(service);
        SessionStore store(reopenedKeychain);
        EXPECT_EQ(store.current(), session);
        EXPECT_TRUE(store.hasEverSignedIn());
        EXPECT_TRUE(store.clearTokens(session.fingerprint(), SessionRecoveryReason::SignedOut, std::nullopt));
    }
    EXPECT_EQ(keychain.get(SessionStore::storageKey), std::nullopt);
    SessionStore afterClear(keychain);
    EXPECT_EQ(afterClear.current(), std::nullopt);
    EXPECT_EQ(afterClear.pendingRecovery(), SessionRecoveryReason::SignedOut);

    for (const char* key : {SessionStore::storageKey, SessionStore::recoveryStorageKey,
                            SessionStore::pendingDeletionStorageKey, SessionStore::deletionNoticeStorageKey,
                            SessionStore::recoveryNoticeStorageKey, SessionStore::everSignedInStorageKey}) {
        keychain.remove(key);
    }
}

}  // namespace
}  // namespace qiv
