#include "DataKit/Stores/AccountDataSharingConsentStore.h"

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Log.h"

namespace qiv {

namespace {

void logStorage(const char* message, const std::exception& error) {
    qCCritical(Log::storage()).noquote() << QString::fromUtf8(message).arg(QString::fromUtf8(error.what()));
}

}  // namespace

AccountDataSharingConsentStore::AccountDataSharingConsentStore(SecureStore& secureStore, AccountIdProvider accountId)
    : secureStore_(secureStore), accountId_(std::move(accountId)) {}

std::optional<std::pair<std::optional<std::string>, std::string>> AccountDataSharingConsentStore::decodeRecord(
    const Bytes& bytes) {
    try {
        const nlohmann::json json =
            JSONCoding::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!json.is_object()) return std::nullopt;
        const auto granted = json.find("granted");
        if (granted == json.end() || !granted->is_string()) return std::nullopt;
        std::optional<std::string> account;
        if (const auto member = json.find("account"); member != json.end() && !member->is_null()) {
            if (!member->is_string()) return std::nullopt;
            account = member->get<std::string>();
        }
        return std::pair{account, granted->get<std::string>()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AccountDataSharingConsentStore::removeLegacy() {
    try {
        secureStore_.remove(legacyStorageKey);
    } catch (const std::exception& error) {
        logStorage("删除旧版数据处理同意记录失败：%1", error);
    }
}

std::set<DataSharingConsent> AccountDataSharingConsentStore::readStored(const std::optional<std::string>& account) {
    std::optional<Bytes> bytes;
    try {
        bytes = secureStore_.get(storageKey);
    } catch (const std::exception& error) {
        logStorage("读取数据处理同意失败：%1", error);
    }
    if (!bytes) {
        removeLegacy();
        return {};
    }
    const auto record = decodeRecord(*bytes);
    if (!record) {
        qCCritical(Log::storage()).noquote() << QStringLiteral("数据处理同意记录格式无法识别，按未同意处理");
        return {};
    }
    if (!account || !record->first || *record->first != *account) return {};
    return DataSharing::decodeStored(record->second);
}

std::set<DataSharingConsent> AccountDataSharingConsentStore::filteredStored(const std::optional<std::string>& account) {
    std::set<DataSharingConsent> granted = readStored(account);
    if (!account) return {};
    return withoutBlocked(std::move(granted), *account);
}

std::set<DataSharingConsent> AccountDataSharingConsentStore::withoutBlocked(std::set<DataSharingConsent> granted,
                                                                            const std::string& account) const {
    if (const auto it = blocked_.find(account); it != blocked_.end()) {
        for (const DataSharingConsent choice : it->second) granted.erase(choice);
    }
    return granted;
}

bool AccountDataSharingConsentStore::writeStored(const std::set<DataSharingConsent>& granted,
                                                 const std::optional<std::string>& account) {
    try {
        nlohmann::json record = nlohmann::json::object();
        record["account"] = account ? nlohmann::json(*account) : nlohmann::json(nullptr);
        record["granted"] = DataSharing::encodeStored(granted);
        const std::string text = JSONCoding::encodeValue(record);
        secureStore_.set(Bytes(text.begin(), text.end()), storageKey);
    } catch (const std::exception& error) {
        logStorage("保存数据处理同意失败：%1", error);
        return false;
    }
    removeLegacy();
    return true;
}

QCoro::Task<std::set<DataSharingConsent>> AccountDataSharingConsentStore::read() {
    const std::optional<std::string> account = co_await accountId_();
    const std::lock_guard guard(lock_);
    co_return filteredStored(account);
}

QCoro::Task<void> AccountDataSharingConsentStore::write(std::set<DataSharingConsent> granted) {
    const std::optional<std::string> account = co_await accountId_();
    if (!account) co_return;
    co_await write(std::move(granted), *account);
}

QCoro::Task<std::set<DataSharingConsent>> AccountDataSharingConsentStore::read(std::string accountId) {
    const std::optional<std::string> account = co_await accountId_();
    if (account != accountId) co_return std::set<DataSharingConsent>{};
    const std::lock_guard guard(lock_);
    co_return filteredStored(accountId);
}

bool AccountDataSharingConsentStore::commit(const std::set<DataSharingConsent>& granted, const std::string& account,
                                            bool withdrawsStored) {
    if (writeStored(granted, account)) return true;
    if (!withdrawsStored) return false;
    try {
        secureStore_.remove(storageKey);
    } catch (const std::exception& error) {
        logStorage("保存数据处理同意失败：%1", error);
    }
    return false;
}

QCoro::Task<bool> AccountDataSharingConsentStore::write(std::set<DataSharingConsent> granted, std::string accountId,
                                                        CancelToken token) {
    std::int64_t revision = 0;
    {
        const std::lock_guard guard(lock_);
        revision = revisions_[accountId];
    }
    const std::optional<std::string> account = co_await accountId_();
    if (account != accountId || token.isCancelled()) co_return false;

    const std::lock_guard guard(lock_);
    if (revisions_[accountId] != revision) co_return false;
    std::set<DataSharingConsent>& blocked = blocked_[accountId];
    bool withdrawsStored = false;
    for (const DataSharingConsent choice : readStored(accountId)) {
        if (granted.contains(choice)) continue;
        blocked.insert(choice);
        withdrawsStored = true;
    }
    ++revisions_[accountId];
    if (!commit(granted, accountId, withdrawsStored)) co_return false;
    for (const DataSharingConsent choice : granted) blocked.erase(choice);
    co_return true;
}

QCoro::Task<bool> AccountDataSharingConsentStore::revoke(DataSharingConsent choice, std::string accountId,
                                                         CancelToken token) {
    std::int64_t revision = 0;
    {
        const std::lock_guard guard(lock_);
        blocked_[accountId].insert(choice);
        revision = ++revisions_[accountId];
    }
    const std::optional<std::string> account = co_await accountId_();
    if (account != accountId || token.isCancelled()) co_return false;

    const std::lock_guard guard(lock_);
    if (revisions_[accountId] != revision) co_return false;
    const std::set<DataSharingConsent> stored = readStored(accountId);
    const std::set<DataSharingConsent> granted = withoutBlocked(stored, accountId);
    co_return commit(granted, accountId, granted != stored);
}

}  // namespace qiv
