#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/SecureStore.h"
#include "CoreKit/Types.h"
#include "DataKit/Stores/AccountDeletionResolution.h"
#include "DataKit/Stores/CachedPinnedScopeRecord.h"
#include "DataKit/Stores/SessionGeneration.h"
#include "DataKit/Stores/SessionStoreError.h"
#include "DataKit/Stores/SessionTermination.h"
#include "DataKit/Stores/StoredSession.h"
#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/SessionRecoveryReason.h"
#include "DomainKit/Account/SessionTermination.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

struct AuthResultDTO;
struct TokenPairDTO;
struct UserProfileDTO;
struct PinnedScopeDTO;

// The one owner of the signed-in session on this computer and of the records
// that outlive a session: why the session must be recovered and its notice,
// the notice about an account deletion, a deletion whose result is not yet
// confirmed, and whether this computer ever held an account. Everything is
// kept in memory and mirrored into the secure store, one key per record.
//
// One lock guards the store and is held for the whole of every operation,
// secure-store reads and writes included, so operations run one at a time and
// see each other in full; the lock is not recursive, so nothing running under
// it may call back into the store. The first operation that needs the records
// reads all six; from then on memory is authoritative. Storage failures are
// logged (storage category) and never thrown, except that the checked
// operations throw SessionStoreError::unreadable while the records could not
// be read. Work done outside the lock (a request, a refresh, a sign-in) changes
// the session only through the conditional operations, which compare the
// access-token fingerprint, the account or the generation read before the work.
// The store emits no session events; its callers do.
class SessionStore {
public:
    static constexpr const char* storageKey = "session.v2";
    static constexpr const char* recoveryStorageKey = "session.recovery.v1";
    static constexpr const char* pendingDeletionStorageKey = "session.pending-deletion.v1";
    static constexpr const char* deletionNoticeStorageKey = "session.deletion-notice.v1";
    static constexpr const char* recoveryNoticeStorageKey = "session.recovery-notice.v1";
    static constexpr const char* everSignedInStorageKey = "session.ever-signed-in.v1";

    // The current time; dates a restored pending deletion whose record has no date.
    using Now = std::function<Date()>;

    // The stored session and the generation, read in one locked step, with the
    // fingerprint of the session's access token (hashed once, after the lock).
    struct Snapshot {
        std::optional<StoredSession> session;
        SessionGeneration generation;
        std::optional<std::string> fingerprint;
        bool operator==(const Snapshot&) const = default;
    };

    // `secureStore` must outlive the store. Reads nothing. Without `now`, the system clock.
    explicit SessionStore(SecureStore& secureStore, std::string storageKey = SessionStore::storageKey,
                          std::string recoveryStorageKey = SessionStore::recoveryStorageKey,
                          std::string pendingDeletionStorageKey = SessionStore::pendingDeletionStorageKey,
                          Now now = {});
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    // --- Whole sessions and the checked reads ---

    // Stores `session` as the signed-in session and raises the generation by
    // one. For the same account, a session without a cached pin keeps the pin
    // of the one it replaces. Drops the active termination and the deletion
    // resolution, clears the recovery reason and its notice, removes a stored
    // pending deletion and marks that this computer has held an account.
    void save(const StoredSession& session);
    // Saves the sign-in's session unless `ifGeneration` is given and is no
    // longer the store's generation (another session was saved meanwhile);
    // answers whether it saved.
    [[nodiscard]] bool save(const AuthResultDTO& authResult, std::optional<SessionGeneration> ifGeneration);

    // Throw SessionStoreError while the stored records could not be read.
    void checkReadable();
    bool hasEverSignedIn();
    std::optional<std::string> lastKnownAccountIdChecked();

    // --- Binding to a session ---

    // Lowercase hexadecimal SHA-256 of the token's UTF-8 bytes (64 characters).
    static std::string fingerprint(std::string_view accessToken);

    std::optional<StoredSession> current();
    // Copied under the lock, hashed after it is released.
    std::optional<std::string> currentFingerprint();
    // Raised only when a whole session is saved. Reads nothing from the secure store.
    SessionGeneration sessionGeneration();
    // The session and the generation together, loading the records first.
    Snapshot snapshot();
    // The session's account (stored id, else profile uid), else the account
    // of the last session seen in this process.
    std::optional<std::string> lastKnownAccountId();

    // Replaces the four token fields while the session still has the access
    // token of `ifFingerprint`; a termination bound to the old token follows
    // to the new one. The generation is unchanged.
    [[nodiscard]] bool updateTokens(const TokenPairDTO& tokens, std::string_view ifFingerprint);
    // Stores the profile when the session has no account yet or is the profile's account.
    [[nodiscard]] bool updateUser(const UserProfileDTO& user);
    // Runs `change` on the cached profile of account `ifAccountId` under the
    // store's lock (so it must not call the store) and stores the result.
    [[nodiscard]] bool modifyCachedUser(const std::optional<std::string>& ifAccountId,
                                        const std::function<void(UserProfileDTO&)>& change);
    // With a session: acts only when `ifFingerprint` is its fingerprint. With
    // none: acts only when no fingerprint is given. Acting drops the session
    // (keeping its account as the last known one) and, when a reason is
    // given, records it with `recoveryNotice`. The generation, the termination
    // and the pending-deletion record are left alone.
    [[nodiscard]] bool clearTokens(const std::optional<std::string>& ifFingerprint,
                                   std::optional<SessionRecoveryReason> recovery,
                                   std::optional<AccountDeletionNotice> recoveryNotice);

    // The pin cached in the session of `accountId`; none for another account.
    std::optional<CachedPinnedScopeRecord> cachedPinnedScope(std::string_view accountId);
    // Caches the pin (none: the account has no pin) in the session of
    // `accountId`; false for another account or no session. Writes nothing
    // when the same record is cached already.
    [[nodiscard]] bool updatePinnedScope(std::string_view accountId, std::optional<PinnedScopeDTO> scope);
    // Forgets the cached pin, whatever the account.
    void clearPinnedScope();

    // --- Logout and deletion bookkeeping ---

    // Starts a termination of the current session (replacing any other); none without a session.
    std::optional<SessionTermination> beginTermination(SessionTerminationOperation operation);
    std::optional<SessionTermination> termination();
    std::optional<SessionTermination> termination(std::string_view forFingerprint);
    // Stage changes act only on the active termination with that id.
    void markTerminationRequestInFlight(std::uint64_t id);  // also clears the observation
    void markTerminationPreparing(std::uint64_t id);
    void markTerminationAwaitingConfirmation(std::uint64_t id, Date at);  // the first date stays
    // Kept only while the termination's request is in flight; an account ban
    // is never replaced by a later observation.
    void recordTerminationObservation(const SessionTerminationObservation& observation,
                                      std::string_view forFingerprint);
    // Ends the active termination when it has this id, or whatever its id when none is given.
    void endTermination(std::optional<std::uint64_t> id);
    // A deletion awaiting confirmation for the current session.
    std::optional<SessionTermination> pendingDeletion();
    bool hasPendingDeletion();
    void recordDeletionResolution(AccountDeletionResolution resolution);
    // Hands the resolution over once.
    std::optional<AccountDeletionResolution> takeDeletionResolution();

    // --- Recovery reasons and deletion notices ---

    std::optional<SessionRecoveryReason> pendingRecovery();
    // None whenever there is no recovery reason.
    std::optional<AccountDeletionNotice> pendingRecoveryNotice();
    // Records `reason` only when there is neither a session nor a reason;
    // answers the reason in force (or `reason` when none is). Checked.
    SessionRecoveryReason recordPendingRecovery(SessionRecoveryReason reason);
    // Without a session, records the reason and notice in place of an older
    // reason; false when a session is present.
    [[nodiscard]] bool markPendingRecovery(SessionRecoveryReason reason, std::optional<AccountDeletionNotice> notice);
    // Drops the session, its termination and the deletion resolution and
    // records `recovery` (without a notice); answers `recovery`. Checked.
    SessionRecoveryReason abandonSession(SessionRecoveryReason recovery);
    // Keeps a deletion notice for an account, in place of an earlier one.
    void recordDeletionNotice(AccountDeletionNotice notice, std::optional<std::string> accountId);
    // The notice meant for the signed-in account, once.
    std::optional<AccountDeletionNotice> takeDeletionNotice();

private:
    struct DeletionNoticeRecord {
        std::string notice;  // "not_completed", "unconfirmed", or a word this version does not know
        std::optional<std::string> accountId;
        void encode(JSONObjectWriter& writer) const;
        static DeletionNoticeRecord decode(const JSONObjectReader& reader);
        bool operator==(const DeletionNoticeRecord&) const = default;
    };

    struct PendingDeletionRecord {
        std::string fingerprint;
        std::optional<std::string> accountId;
        std::optional<Date> unknownAt;
        // While the tokens are replaced: the fingerprint of the token being
        // replaced, so that whichever session record a crash leaves keeps the deletion.
        std::optional<std::string> previousFingerprint;
        void encode(JSONObjectWriter& writer) const;
        static PendingDeletionRecord decode(const JSONObjectReader& reader);
        bool operator==(const PendingDeletionRecord&) const = default;
    };

    // Everything below runs with lock_ held.
    void loadIfNeeded();
    void saveLocked(StoredSession session);
    void persist(const StoredSession& session);
    void markEverSignedIn();
    void remove(const std::string& key, const char* what);
    bool setRecovery(std::optional<SessionRecoveryReason> reason, std::optional<AccountDeletionNotice> notice,
                     std::optional<std::string> handedOverFrom = std::nullopt);
    void discardDeletionNotice(const char* what);
    void synchronisePendingDeletion();
    void restorePendingDeletion(const std::optional<Bytes>& record);
    void dropSession(bool removeRecord = true);

    SecureStore& secureStore_;
    const std::string storageKey_;
    const std::string recoveryStorageKey_;
    const std::string pendingDeletionStorageKey_;
    const Now now_;

    std::mutex lock_;
    bool loaded_ = false;
    std::optional<StoredSession> cachedSession_;
    std::optional<SessionRecoveryReason> cachedRecovery_;
    std::optional<AccountDeletionNotice> cachedRecoveryNotice_;
    std::optional<DeletionNoticeRecord> cachedDeletionNotice_;
    std::optional<std::string> lastAccountId_;  // memory only
    std::optional<SessionTermination> activeTermination_;
    std::uint64_t terminationSequence_ = 0;
    SessionGeneration generation_;
    std::optional<PendingDeletionRecord> persistedPendingDeletion_;
    std::optional<AccountDeletionResolution> deletionResolution_;
    bool everSignedIn_ = false;
    bool persistedEverSignedIn_ = false;

    // --- Writes ordered so that a crash leaves the state before or after ---
    //
    // Each operation has one commit write; the reader ignores what a crash on
    // either side of it leaves behind:
    // - a stored session outweighs the recovery records (they are left over
    //   from before it was saved, or written for a clear that did not finish);
    // - the recovery notice names the reason it goes with, and outweighs the
    //   reason record (which mirrors it for older versions);
    // - a deletion notice is void beside the recovery "account_deleted", or
    //   beside a recovery notice that says it took that deletion notice over;
    // - a pending-deletion record matches the session by its fingerprint or,
    //   while the tokens are replaced, by the previous one.

    // The record under "session.recovery-notice.v1" (an older version wrote
    // the bare notice word, which still reads).
    struct RecoveryNoticeRecord {
        std::string notice;
        std::string reason;                    // raw word of the reason it goes with
        std::optional<std::string> accountId;  // the account whose deletion notice it took over
        void encode(JSONObjectWriter& writer) const;
        static RecoveryNoticeRecord decode(const JSONObjectReader& reader);
        bool operator==(const RecoveryNoticeRecord&) const = default;
    };

    void loadRecovery(const std::optional<Bytes>& reason, const std::optional<Bytes>& notice);
    void recordRecovery(SessionRecoveryReason reason, std::optional<AccountDeletionNotice> notice);
    bool synchroniseRecovery();
    bool upgradeLegacyRecoveryNotice(const std::optional<Bytes>& reason);
    bool writeSession(const StoredSession& session);

    std::optional<std::string> recoveryNoticeAccountId_;
    std::optional<Bytes> persistedRecovery_;  // what the two recovery records are known to hold
    std::optional<Bytes> persistedRecoveryNotice_;
};

}  // namespace qiv
