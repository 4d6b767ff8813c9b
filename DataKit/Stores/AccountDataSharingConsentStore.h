#pragma once

#include "CoreKit/SecureStore.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace qiv {

// The data-sharing choices of the signed-in account, kept in the secure store
// as one record {"account", "granted"} owned by one account at a time. A
// withdrawal takes effect in memory at once, before and whatever the store
// does; a grant is reported only once it is stored. Any thread may call it.
class AccountDataSharingConsentStore final : public DataSharingConsentStore {
public:
    static constexpr const char* storageKey = "consent.data-sharing.v2";
    // The older unscoped record; removed, never read.
    static constexpr const char* legacyStorageKey = "consent.data-sharing.v1";

    // The account of the stored session, none when nobody is signed in.
    using AccountIdProvider = std::function<QCoro::Task<std::optional<std::string>>()>;

    // The secure store must outlive it.
    AccountDataSharingConsentStore(SecureStore& secureStore, AccountIdProvider accountId);

    using DataSharingConsentStore::read;
    using DataSharingConsentStore::write;

    QCoro::Task<std::set<DataSharingConsent>> read() override;
    QCoro::Task<void> write(std::set<DataSharingConsent> granted) override;
    QCoro::Task<std::set<DataSharingConsent>> read(std::string accountId) override;
    // False when the account is not the signed-in one, the caller was
    // cancelled, the call was overtaken by another change for it, or the
    // record could not be stored. A write that withdraws a stored choice and
    // cannot be stored deletes the record, as a failed revoke does.
    QCoro::Task<bool> write(std::set<DataSharingConsent> granted, std::string accountId,
                            CancelToken token = {}) override;
    // False unless the withdrawal was stored. When the record cannot be
    // rewritten it is deleted instead, so that no later launch reads the
    // withdrawn choice as granted (the account's other grants go with it).
    // A cancelled caller gets false; the withdrawal still holds in memory.
    QCoro::Task<bool> revoke(DataSharingConsent choice, std::string accountId, CancelToken token = {}) override;

    // {"account": ..., "granted": "ai@2,..."}; none when unreadable.
    static std::optional<std::pair<std::optional<std::string>, std::string>> decodeRecord(const Bytes& bytes);

private:
    std::set<DataSharingConsent> readStored(const std::optional<std::string>& account);
    std::set<DataSharingConsent> filteredStored(const std::optional<std::string>& account);
    std::set<DataSharingConsent> withoutBlocked(std::set<DataSharingConsent> granted, const std::string& account) const;
    bool writeStored(const std::set<DataSharingConsent>& granted, const std::optional<std::string>& account);
    // Stores the set; when that fails and the record holds a choice this
    // change withdraws, deletes the record so no launch reads it as granted.
    bool commit(const std::set<DataSharingConsent>& granted, const std::string& account, bool withdrawsStored);
    void removeLegacy();

    SecureStore& secureStore_;
    AccountIdProvider accountId_;
    std::mutex lock_;
    // Withdrawn in this process, per account: never reported as granted.
    std::map<std::string, std::set<DataSharingConsent>> blocked_;
    // Changes begun per account; a change overtaken by a later one stores nothing.
    std::map<std::string, std::int64_t> revisions_;
};

}  // namespace qiv
