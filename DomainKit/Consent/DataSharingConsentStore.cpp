#include "DomainKit/Consent/DataSharingConsentStore.h"

namespace qiv {

QCoro::Task<std::set<DataSharingConsent>> DataSharingConsentStore::read(std::string) {
    co_return std::set<DataSharingConsent>{};
}

QCoro::Task<bool> DataSharingConsentStore::write(std::set<DataSharingConsent>, std::string, CancelToken) {
    co_return false;
}

QCoro::Task<bool> DataSharingConsentStore::revoke(DataSharingConsent choice, std::string accountId, CancelToken token) {
    std::set<DataSharingConsent> granted = co_await read(accountId);
    granted.erase(choice);
    co_return co_await write(std::move(granted), std::move(accountId), std::move(token));
}

}  // namespace qiv
