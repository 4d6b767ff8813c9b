#include "DataKit/Stores/SessionStore.h"

#include "CoreKit/Digest.h"
#include "CoreKit/Log.h"
#include "CoreKit/Unicode.h"
#include "DataKit/Records/AuthRecords.h"

#include <exception>
#include <utility>

namespace qiv {
namespace {

constexpr const char* notCompletedWord = "not_completed";
constexpr const char* unconfirmedWord = "unconfirmed";

std::string_view noticeWord(AccountDeletionNotice notice) {
    return notice == AccountDeletionNotice::NotCompleted ? notCompletedWord : unconfirmedWord;
}

std::optional<AccountDeletionNotice> noticeFromWord(std::string_view word) {
    if (word == notCompletedWord) return AccountDeletionNotice::NotCompleted;
    if (word == unconfirmedWord) return AccountDeletionNotice::Unconfirmed;
    return std::nullopt;
}

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The public description of a failure; secure-store and coding errors never
// carry the stored values.
QString describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

void logFailure(const QString& text) {
    qCCritical(Log::storage()).noquote() << text;
}

template <class Record>
Record decodeRecord(const Bytes& bytes) {
    return JSONCoding::decode<Record>(textOf(bytes), /*snakeCaseKeys=*/true);
}

template <class Record>
Bytes encodeRecord(const Record& record) {
    return bytesOf(JSONCoding::encode(record, /*snakeCaseKeys=*/true));
}

}  // namespace

void SessionStore::DeletionNoticeRecord::encode(JSONObjectWriter& writer) const {
    writer.field("notice", notice).field("accountId", accountId);
}

SessionStore::DeletionNoticeRecord SessionStore::DeletionNoticeRecord::decode(const JSONObjectReader& reader) {
    DeletionNoticeRecord record;
    record.notice = reader.required<std::string>("notice");
    record.accountId = reader.optional<std::string>("accountId");
    return record;
}

void SessionStore::PendingDeletionRecord::encode(JSONObjectWriter& writer) const {
    writer.field("fingerprint", fingerprint)
        .field("accountId", accountId)
        .field("unknownAt", unknownAt)
        .field("previousFingerprint", previousFingerprint);
}

SessionStore::PendingDeletionRecord SessionStore::PendingDeletionRecord::decode(const JSONObjectReader& reader) {
    PendingDeletionRecord record;
    record.fingerprint = reader.required<std::string>("fingerprint");
    record.accountId = reader.optional<std::string>("accountId");
    record.unknownAt = reader.optional<Date>("unknownAt");
    record.previousFingerprint = reader.optional<std::string>("previousFingerprint");
    return record;
}

void SessionStore::RecoveryNoticeRecord::encode(JSONObjectWriter& writer) const {
    writer.field("notice", notice).field("reason", reason).field("accountId", accountId);
}

SessionStore::RecoveryNoticeRecord SessionStore::RecoveryNoticeRecord::decode(const JSONObjectReader& reader) {
    RecoveryNoticeRecord record;
    record.notice = reader.required<std::string>("notice");
    record.reason = reader.required<std::string>("reason");
    record.accountId = reader.optional<std::string>("accountId");
    return record;
}

SessionStore::SessionStore(SecureStore& secureStore, std::string storageKey, std::string recoveryStorageKey,
                           std::string pendingDeletionStorageKey, Now now)
    : secureStore_(secureStore),
      storageKey_(std::move(storageKey)),
      recoveryStorageKey_(std::move(recoveryStorageKey)),
      pendingDeletionStorageKey_(std::move(pendingDeletionStorageKey)),
      now_(now ? std::move(now) : Now([] { return dateFromTimePoint(std::chrono::system_clock::now()); })) {}

std::string SessionStore::fingerprint(std::string_view accessToken) {
    return Digest::sha256Hex(accessToken);
}

// ---- Whole sessions and the checked reads

void SessionStore::save(const StoredSession& session) {
    std::lock_guard guard(lock_);
    saveLocked(session);
}

bool SessionStore::save(const AuthResultDTO& authResult, std::optional<SessionGeneration> ifGeneration) {
    std::lock_guard guard(lock_);
    if (ifGeneration && *ifGeneration != generation_) return false;
    saveLocked(StoredSession(authResult));
    return true;
}

void SessionStore::checkReadable() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!loaded_) throw SessionStoreError::unreadable();
}

bool SessionStore::hasEverSignedIn() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!loaded_) throw SessionStoreError::unreadable();
    return everSignedIn_;
}

std::optional<std::string> SessionStore::lastKnownAccountIdChecked() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!loaded_) throw SessionStoreError::unreadable();
    if (cachedSession_) {
        if (auto account = cachedSession_->accountId()) return account;
    }
    return lastAccountId_;
}

// ---- Binding to a session

std::optional<StoredSession> SessionStore::current() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    return cachedSession_;
}

std::optional<std::string> SessionStore::currentFingerprint() {
    std::optional<std::string> token;
    {
        std::lock_guard guard(lock_);
        loadIfNeeded();
        if (cachedSession_) token = cachedSession_->accessToken;
    }
    if (!token) return std::nullopt;
    return fingerprint(*token);
}

SessionGeneration SessionStore::sessionGeneration() {
    std::lock_guard guard(lock_);
    return generation_;
}

SessionStore::Snapshot SessionStore::snapshot() {
    Snapshot snapshot;
    {
        std::lock_guard guard(lock_);
        loadIfNeeded();
        snapshot.session = cachedSession_;
        snapshot.generation = generation_;
    }
    if (snapshot.session) snapshot.fingerprint = fingerprint(snapshot.session->accessToken);
    return snapshot;
}

std::optional<std::string> SessionStore::lastKnownAccountId() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (cachedSession_) {
        if (auto account = cachedSession_->accountId()) return account;
    }
    return lastAccountId_;
}

bool SessionStore::updateTokens(const TokenPairDTO& tokens, std::string_view ifFingerprint) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!cachedSession_ || cachedSession_->fingerprint() != ifFingerprint) return false;
    cachedSession_->accessToken = tokens.accessToken;
    cachedSession_->accessExpiresAt = tokens.accessExpiresAt;
    cachedSession_->refreshToken = tokens.refreshToken;
    cachedSession_->refreshExpiresAt = tokens.refreshExpiresAt;
    // A logout or deletion of this session stays bound to it under its new token.
    if (activeTermination_ && activeTermination_->fingerprint == ifFingerprint) {
        activeTermination_->fingerprint = cachedSession_->fingerprint();
        // A stored pending deletion first names both tokens, so that it still
        // matches whichever session record a crash leaves.
        if (persistedPendingDeletion_ && persistedPendingDeletion_->fingerprint == ifFingerprint &&
            activeTermination_->fingerprint != ifFingerprint) {
            PendingDeletionRecord bridge = *persistedPendingDeletion_;
            bridge.fingerprint = activeTermination_->fingerprint;
            bridge.previousFingerprint = std::string(ifFingerprint);
            try {
                secureStore_.set(encodeRecord(bridge), pendingDeletionStorageKey_);
                persistedPendingDeletion_ = std::move(bridge);
            } catch (...) {
                logFailure(QStringLiteral("保存删号待确认记录失败：%1").arg(describe(std::current_exception())));
            }
        }
    }
    // The record then names the new token only; it is left naming both when
    // the session could not be written.
    if (writeSession(*cachedSession_)) synchronisePendingDeletion();
    return true;
}

bool SessionStore::updateUser(const UserProfileDTO& user) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!cachedSession_) return false;
    const auto account = cachedSession_->accountId();
    if (account && *account != user.uid) return false;
    cachedSession_->user = user;
    lastAccountId_ = user.uid;
    persist(*cachedSession_);
    return true;
}

bool SessionStore::modifyCachedUser(const std::optional<std::string>& ifAccountId,
                                    const std::function<void(UserProfileDTO&)>& change) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!ifAccountId || !cachedSession_ || !cachedSession_->user || cachedSession_->user->uid != *ifAccountId) {
        return false;
    }
    UserProfileDTO profile = *cachedSession_->user;
    change(profile);
    cachedSession_->user = std::move(profile);
    persist(*cachedSession_);
    return true;
}

bool SessionStore::clearTokens(const std::optional<std::string>& ifFingerprint,
                               std::optional<SessionRecoveryReason> recovery,
                               std::optional<AccountDeletionNotice> recoveryNotice) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (cachedSession_) {
        if (!ifFingerprint || *ifFingerprint != cachedSession_->fingerprint()) return false;
    } else if (ifFingerprint) {
        return false;
    }
    loaded_ = true;
    // The recovery records first: while the session record is stored they are
    // not read, so removing it commits the clear. When they could not be
    // written the session record stays, and a restart finds the session
    // rather than a sign-out without its reason.
    const bool recoveryStored = recovery ? setRecovery(recovery, recoveryNotice) : synchroniseRecovery();
    if (cachedSession_) dropSession(/*removeRecord=*/recoveryStored);
    return true;
}

std::optional<CachedPinnedScopeRecord> SessionStore::cachedPinnedScope(std::string_view accountId) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!cachedSession_) return std::nullopt;
    const auto account = cachedSession_->accountId();
    if (!account || *account != accountId) return std::nullopt;
    return cachedSession_->pinnedScope;
}

bool SessionStore::updatePinnedScope(std::string_view accountId, std::optional<PinnedScopeDTO> scope) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!cachedSession_) return false;
    const auto account = cachedSession_->accountId();
    if (!account || *account != accountId) return false;
    CachedPinnedScopeRecord record(std::move(scope));
    if (cachedSession_->pinnedScope == record) return true;
    cachedSession_->pinnedScope = std::move(record);
    persist(*cachedSession_);
    return true;
}

void SessionStore::clearPinnedScope() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!cachedSession_ || !cachedSession_->pinnedScope) return;
    cachedSession_->pinnedScope.reset();
    persist(*cachedSession_);
}

// ---- Logout and deletion bookkeeping

std::optional<SessionTermination> SessionStore::beginTermination(SessionTerminationOperation operation) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!cachedSession_) return std::nullopt;
    ++terminationSequence_;
    activeTermination_ = SessionTermination{
        .id = terminationSequence_,
        .operation = operation,
        .fingerprint = cachedSession_->fingerprint(),
        .accountId = cachedSession_->accountId(),
        .stage = SessionTermination::Stage::Preparing,
        .observed = std::nullopt,
        .unknownAt = std::nullopt,
    };
    synchronisePendingDeletion();
    return activeTermination_;
}

std::optional<SessionTermination> SessionStore::termination() {
    std::lock_guard guard(lock_);
    return activeTermination_;
}

std::optional<SessionTermination> SessionStore::termination(std::string_view forFingerprint) {
    std::lock_guard guard(lock_);
    if (activeTermination_ && activeTermination_->fingerprint == forFingerprint) return activeTermination_;
    return std::nullopt;
}

void SessionStore::markTerminationRequestInFlight(std::uint64_t id) {
    std::lock_guard guard(lock_);
    if (!activeTermination_ || activeTermination_->id != id) return;
    activeTermination_->stage = SessionTermination::Stage::RequestInFlight;
    activeTermination_->observed.reset();
    synchronisePendingDeletion();
}

void SessionStore::markTerminationPreparing(std::uint64_t id) {
    std::lock_guard guard(lock_);
    if (!activeTermination_ || activeTermination_->id != id) return;
    activeTermination_->stage = SessionTermination::Stage::Preparing;
    synchronisePendingDeletion();
}

void SessionStore::markTerminationAwaitingConfirmation(std::uint64_t id, Date at) {
    std::lock_guard guard(lock_);
    if (!activeTermination_ || activeTermination_->id != id) return;
    activeTermination_->stage = SessionTermination::Stage::AwaitingConfirmation;
    if (!activeTermination_->unknownAt) activeTermination_->unknownAt = at;
    synchronisePendingDeletion();
}

void SessionStore::recordTerminationObservation(const SessionTerminationObservation& observation,
                                                std::string_view forFingerprint) {
    std::lock_guard guard(lock_);
    if (!activeTermination_ || activeTermination_->fingerprint != forFingerprint ||
        activeTermination_->stage != SessionTermination::Stage::RequestInFlight) {
        return;
    }
    // A ban outweighs any revocation seen later.
    const auto& observed = activeTermination_->observed;
    if (observed && observed->kind() == SessionTerminationObservation::Kind::AccountBanned) return;
    activeTermination_->observed = observation;
}

void SessionStore::endTermination(std::optional<std::uint64_t> id) {
    std::lock_guard guard(lock_);
    if (!activeTermination_ || (id && activeTermination_->id != *id)) return;
    activeTermination_.reset();
    synchronisePendingDeletion();
}

std::optional<SessionTermination> SessionStore::pendingDeletion() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!activeTermination_ || activeTermination_->operation != SessionTerminationOperation::DeleteAccount ||
        activeTermination_->stage != SessionTermination::Stage::AwaitingConfirmation || !cachedSession_ ||
        cachedSession_->fingerprint() != activeTermination_->fingerprint) {
        return std::nullopt;
    }
    return activeTermination_;
}

bool SessionStore::hasPendingDeletion() {
    return pendingDeletion().has_value();
}

void SessionStore::recordDeletionResolution(AccountDeletionResolution resolution) {
    std::lock_guard guard(lock_);
    deletionResolution_ = resolution;
}

std::optional<AccountDeletionResolution> SessionStore::takeDeletionResolution() {
    std::lock_guard guard(lock_);
    return std::exchange(deletionResolution_, std::nullopt);
}

// ---- Recovery reasons and deletion notices

std::optional<SessionRecoveryReason> SessionStore::pendingRecovery() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    return cachedRecovery_;
}

std::optional<AccountDeletionNotice> SessionStore::pendingRecoveryNotice() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!cachedRecovery_) return std::nullopt;
    return cachedRecoveryNotice_;
}

SessionRecoveryReason SessionStore::recordPendingRecovery(SessionRecoveryReason reason) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!loaded_) throw SessionStoreError::unreadable();
    if (!cachedSession_ && !cachedRecovery_) recordRecovery(reason, std::nullopt);
    return cachedRecovery_.value_or(reason);
}

bool SessionStore::markPendingRecovery(SessionRecoveryReason reason, std::optional<AccountDeletionNotice> notice) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (cachedSession_) return false;
    loaded_ = true;
    recordRecovery(reason, notice);
    return true;
}

SessionRecoveryReason SessionStore::abandonSession(SessionRecoveryReason recovery) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!loaded_) throw SessionStoreError::unreadable();
    // The reason first, as in clearTokens; removing the session commits.
    const bool recoveryStored = setRecovery(recovery, std::nullopt);
    if (cachedSession_) {
        dropSession(/*removeRecord=*/recoveryStored);
        activeTermination_.reset();
        deletionResolution_.reset();
        synchronisePendingDeletion();
    }
    return recovery;
}

void SessionStore::recordDeletionNotice(AccountDeletionNotice notice, std::optional<std::string> accountId) {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    cachedDeletionNotice_ = DeletionNoticeRecord{std::string(noticeWord(notice)), std::move(accountId)};
    try {
        secureStore_.set(encodeRecord(*cachedDeletionNotice_), deletionNoticeStorageKey);
    } catch (...) {
        logFailure(QStringLiteral("保存删号结论提示失败：%1").arg(describe(std::current_exception())));
    }
}

std::optional<AccountDeletionNotice> SessionStore::takeDeletionNotice() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    if (!cachedDeletionNotice_) return std::nullopt;
    if (cachedRecovery_ == SessionRecoveryReason::AccountDeleted) {
        discardDeletionNotice("删号结论提示");
        return std::nullopt;
    }
    const auto known = noticeFromWord(cachedDeletionNotice_->notice);
    if (!cachedSession_) {
        // A known notice waits for the recovery page.
        if (!known) discardDeletionNotice("删号结论提示");
        return std::nullopt;
    }
    const bool matches = cachedSession_->accountId() == cachedDeletionNotice_->accountId;
    discardDeletionNotice("删号结论提示");
    return matches ? known : std::nullopt;
}

// ---- Private, lock held

void SessionStore::loadIfNeeded() {
    if (loaded_) return;

    std::optional<Bytes> recovery, recoveryNoticeRecord, session, pending, deletionNotice, everSignedIn;
    try {
        recovery = secureStore_.get(recoveryStorageKey_);
        recoveryNoticeRecord = secureStore_.get(recoveryNoticeStorageKey);
        session = secureStore_.get(storageKey_);
        pending = secureStore_.get(pendingDeletionStorageKey_);
        deletionNotice = secureStore_.get(deletionNoticeStorageKey);
        everSignedIn = secureStore_.get(everSignedInStorageKey);
    } catch (...) {
        logFailure(QStringLiteral("读取会话失败，稍后重试：%1").arg(describe(std::current_exception())));
        return;
    }
    loaded_ = true;

    if (deletionNotice) {
        try {
            cachedDeletionNotice_ = decodeRecord<DeletionNoticeRecord>(*deletionNotice);
        } catch (const std::exception&) {
            remove(deletionNoticeStorageKey, "无法识别的删号结论提示");
        }
    }

    if (session) {
        try {
            cachedSession_ = decodeRecord<StoredSession>(*session);
            lastAccountId_ = cachedSession_->accountId();
        } catch (const std::exception&) {
            logFailure(QStringLiteral("会话数据损坏，已丢弃"));
            try {
                secureStore_.remove(storageKey_);
            } catch (...) {
                // Read again, and dropped again, at the next launch.
            }
        }
    }

    loadRecovery(recovery, recoveryNoticeRecord);

    restorePendingDeletion(pending);

    if (everSignedIn) {
        persistedEverSignedIn_ = true;
        markEverSignedIn();
    } else {
        persistedEverSignedIn_ = false;
        if (cachedSession_ || cachedRecovery_) markEverSignedIn();
    }
}

void SessionStore::saveLocked(StoredSession session) {
    loadIfNeeded();
    const bool recordsUnread = !loaded_;

    if (cachedSession_ && !session.pinnedScope) {
        const auto held = cachedSession_->accountId();
        const auto incoming = session.accountId();
        if (held && incoming && *held == *incoming) session.pinnedScope = cachedSession_->pinnedScope;
    }

    loaded_ = true;
    if (auto account = session.accountId()) lastAccountId_ = std::move(account);
    cachedSession_ = std::move(session);
    generation_ = generation_.next();
    activeTermination_.reset();
    deletionResolution_.reset();

    // The session record is the commit: beside it, the old recovery records
    // and a pending deletion of another token are not read.
    persist(*cachedSession_);

    if (recordsUnread) {
        // What the recovery records hold was never read: remove them whatever
        // they hold, so that an old reason does not come back after a
        // sign-out.
        persistedRecovery_ = Bytes();
        persistedRecoveryNotice_ = Bytes();
    }
    setRecovery(std::nullopt, std::nullopt);
    synchronisePendingDeletion();
    markEverSignedIn();
}

void SessionStore::persist(const StoredSession& session) {
    writeSession(session);
}

bool SessionStore::writeSession(const StoredSession& session) {
    try {
        secureStore_.set(encodeRecord(session), storageKey_);
        return true;
    } catch (...) {
        logFailure(QStringLiteral("保存会话失败：%1").arg(describe(std::current_exception())));
        return false;
    }
}

void SessionStore::markEverSignedIn() {
    everSignedIn_ = true;
    if (persistedEverSignedIn_) return;
    try {
        secureStore_.set(Bytes{'1'}, everSignedInStorageKey);
        persistedEverSignedIn_ = true;
    } catch (...) {
        logFailure(QStringLiteral("保存「本机有过账号」标记失败：%1").arg(describe(std::current_exception())));
    }
}

void SessionStore::remove(const std::string& key, const char* what) {
    try {
        secureStore_.remove(key);
    } catch (...) {
        logFailure(QStringLiteral("清除%1失败：%2").arg(QString::fromUtf8(what), describe(std::current_exception())));
    }
}

bool SessionStore::setRecovery(std::optional<SessionRecoveryReason> reason, std::optional<AccountDeletionNotice> notice,
                               std::optional<std::string> handedOverFrom) {
    cachedRecovery_ = reason;
    cachedRecoveryNotice_ = reason ? notice : std::nullopt;
    recoveryNoticeAccountId_ = cachedRecoveryNotice_ ? std::move(handedOverFrom) : std::nullopt;
    return synchroniseRecovery();
}

bool SessionStore::synchroniseRecovery() {
    std::optional<Bytes> reason;
    std::optional<Bytes> notice;
    if (cachedRecovery_) {
        reason = bytesOf(toWire(*cachedRecovery_));
        if (cachedRecoveryNotice_) {
            notice =
                encodeRecord(RecoveryNoticeRecord{std::string(noticeWord(*cachedRecoveryNotice_)),
                                                  std::string(toWire(*cachedRecovery_)), recoveryNoticeAccountId_});
        }
    }
    const auto write = [this](const std::string& key, const std::optional<Bytes>& value,
                              std::optional<Bytes>& persisted, const char* failure) {
        if (value == persisted) return true;
        try {
            if (value) {
                secureStore_.set(*value, key);
            } else {
                secureStore_.remove(key);
            }
            persisted = value;
            return true;
        } catch (...) {
            logFailure(QString::fromUtf8(failure).arg(describe(std::current_exception())));
            return false;
        }
    };
    const auto writeReason = [&] {
        return write(recoveryStorageKey_, reason, persistedRecovery_, "保存找回原因失败：%1");
    };
    const auto writeNotice = [&] {
        return write(recoveryNoticeStorageKey, notice, persistedRecoveryNotice_, "保存找回提示失败：%1");
    };
    // The notice record names its reason and outweighs the reason record, so
    // it commits: written first when there is a notice, removed last when
    // there is none. A failed first write stops, leaving the records as they
    // were.
    if (notice) return writeNotice() && writeReason();
    if (!upgradeLegacyRecoveryNotice(reason)) return false;
    return writeReason() && writeNotice();
}

bool SessionStore::upgradeLegacyRecoveryNotice(const std::optional<Bytes>& reason) {
    // A bare notice word (an older version's record) goes with whatever reason
    // is stored. Before the reason changes under it, it is rewritten naming
    // the stored reason, so that a crash between the reason and the notice
    // still reads the old pair.
    if (!persistedRecoveryNotice_ || !persistedRecovery_ || reason == persistedRecovery_) return true;
    if (!persistedRecoveryNotice_->empty() && persistedRecoveryNotice_->front() == '{') return true;
    const std::string word = textOf(*persistedRecoveryNotice_);
    const std::string reasonWord = textOf(*persistedRecovery_);
    if (!unicode::isValidUtf8(word) || !noticeFromWord(word) || !unicode::isValidUtf8(reasonWord)) return true;
    Bytes upgraded = encodeRecord(RecoveryNoticeRecord{word, reasonWord, std::nullopt});
    try {
        secureStore_.set(upgraded, recoveryNoticeStorageKey);
        persistedRecoveryNotice_ = std::move(upgraded);
        return true;
    } catch (...) {
        logFailure(QStringLiteral("保存找回提示失败：%1").arg(describe(std::current_exception())));
        return false;
    }
}

void SessionStore::recordRecovery(SessionRecoveryReason reason, std::optional<AccountDeletionNotice> notice) {
    std::optional<std::string> handedOverFrom;
    const char* discarded = nullptr;
    if (reason == SessionRecoveryReason::AccountDeleted) {
        // The recovery page tells of the deletion itself.
        if (cachedDeletionNotice_) discarded = "删号结论提示（账号已删除）";
    } else if (!notice && cachedDeletionNotice_ && cachedDeletionNotice_->accountId && lastAccountId_ &&
               *lastAccountId_ == *cachedDeletionNotice_->accountId) {
        // The deletion notice of the account just signed out goes to the recovery page.
        if (const auto known = noticeFromWord(cachedDeletionNotice_->notice)) {
            notice = known;
            handedOverFrom = cachedDeletionNotice_->accountId;
            discarded = "删号结论提示（转交找回页）";
        }
    }
    // The recovery records first: they void the deletion notice, whose
    // removal then only tidies up.
    const bool stored = setRecovery(reason, notice, std::move(handedOverFrom));
    if (!discarded) return;
    if (stored) {
        discardDeletionNotice(discarded);
    } else {
        cachedDeletionNotice_.reset();
    }
}

void SessionStore::loadRecovery(const std::optional<Bytes>& reason, const std::optional<Bytes>& notice) {
    persistedRecovery_ = reason;
    persistedRecoveryNotice_ = notice;
    // Beside a session the recovery records are left over (see the header);
    // the next write of the recovery removes them.
    if (cachedSession_) return;

    const auto reasonOf = [](const std::string& word) -> std::optional<SessionRecoveryReason> {
        // A word of a later version still means the session must be recovered.
        if (!unicode::isValidUtf8(word)) return std::nullopt;
        return fromWire<SessionRecoveryReason>(word).value_or(SessionRecoveryReason::DeviceRevoked);
    };
    std::optional<RecoveryNoticeRecord> bound;
    if (notice && !notice->empty() && notice->front() == '{') {
        try {
            bound = decodeRecord<RecoveryNoticeRecord>(*notice);
        } catch (const std::exception&) {
            bound.reset();  // read as a notice word this version does not know
        }
    }
    if (bound) {
        cachedRecovery_ = reasonOf(bound->reason);
        cachedRecoveryNotice_ = noticeFromWord(bound->notice);
        recoveryNoticeAccountId_ = bound->accountId;
    } else {
        if (reason) cachedRecovery_ = reasonOf(textOf(*reason));
        if (notice) {
            const std::string word = textOf(*notice);
            if (unicode::isValidUtf8(word)) cachedRecoveryNotice_ = noticeFromWord(word);
        }
    }

    if (!cachedDeletionNotice_) return;
    const bool accountDeleted = cachedRecovery_ == SessionRecoveryReason::AccountDeleted;
    const bool handedOver = bound && bound->accountId && cachedDeletionNotice_->accountId == bound->accountId &&
                            cachedDeletionNotice_->notice == bound->notice;
    if (accountDeleted) discardDeletionNotice("删号结论提示（账号已删除）");
    if (!accountDeleted && handedOver) discardDeletionNotice("删号结论提示（转交找回页）");
}

void SessionStore::discardDeletionNotice(const char* what) {
    cachedDeletionNotice_.reset();
    remove(deletionNoticeStorageKey, what);
}

void SessionStore::synchronisePendingDeletion() {
    std::optional<PendingDeletionRecord> desired;
    if (activeTermination_ && activeTermination_->operation == SessionTerminationOperation::DeleteAccount &&
        activeTermination_->stage == SessionTermination::Stage::AwaitingConfirmation) {
        desired = PendingDeletionRecord{activeTermination_->fingerprint, activeTermination_->accountId,
                                        activeTermination_->unknownAt, std::nullopt};
    }
    if (desired == persistedPendingDeletion_) return;
    try {
        if (desired) {
            secureStore_.set(encodeRecord(*desired), pendingDeletionStorageKey_);
        } else {
            secureStore_.remove(pendingDeletionStorageKey_);
        }
        persistedPendingDeletion_ = std::move(desired);
    } catch (...) {
        // The next synchronisation writes again.
        logFailure(QStringLiteral("保存删号待确认记录失败：%1").arg(describe(std::current_exception())));
    }
}

void SessionStore::restorePendingDeletion(const std::optional<Bytes>& bytes) {
    if (!bytes) return;
    std::optional<PendingDeletionRecord> record;
    try {
        record = decodeRecord<PendingDeletionRecord>(*bytes);
    } catch (const std::exception&) {
        record.reset();
    }
    const auto stored = cachedSession_ ? std::optional(cachedSession_->fingerprint()) : std::nullopt;
    if (!record || !stored || (*stored != record->fingerprint && stored != record->previousFingerprint)) {
        remove(pendingDeletionStorageKey_, "删号待确认记录");
        return;
    }
    ++terminationSequence_;
    activeTermination_ = SessionTermination{
        .id = terminationSequence_,
        .operation = SessionTerminationOperation::DeleteAccount,
        .fingerprint = *stored,
        .accountId = record->accountId,
        .stage = SessionTermination::Stage::AwaitingConfirmation,
        .observed = std::nullopt,
        .unknownAt = record->unknownAt ? *record->unknownAt : now_(),
    };
    persistedPendingDeletion_ = std::move(record);
    synchronisePendingDeletion();
    qCInfo(Log::storage()).noquote() << QStringLiteral("已恢复删号结果待确认的记录");
}

void SessionStore::dropSession(bool removeRecord) {
    if (auto account = cachedSession_->accountId()) lastAccountId_ = std::move(account);
    cachedSession_.reset();
    if (removeRecord) remove(storageKey_, "会话");
}

}  // namespace qiv
