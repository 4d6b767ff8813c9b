#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Consent/DataSharingConsent.h"

#include <QCoro/QCoroTask>

#include <set>
#include <string>

namespace qiv {

// The device-side record of the data-sharing choices, per account.
class DataSharingConsentStore {
public:
    virtual ~DataSharingConsentStore() = default;

    // The current account's granted choices. Never fails.
    virtual QCoro::Task<std::set<DataSharingConsent>> read() = 0;
    // Replaces the current account's granted set. Never fails.
    virtual QCoro::Task<void> write(std::set<DataSharingConsent> granted) = 0;

    // Stores without per-account data report nothing and refuse every write.
    virtual QCoro::Task<std::set<DataSharingConsent>> read(std::string accountId);
    // True only when the set was stored for the account; a caller cancelled
    // before the store commits gets false and nothing is stored.
    virtual QCoro::Task<bool> write(std::set<DataSharingConsent> granted, std::string accountId,
                                    CancelToken token = {});
    // True only when the withdrawal was stored for the account.
    virtual QCoro::Task<bool> revoke(DataSharingConsent choice, std::string accountId, CancelToken token = {});
};

}  // namespace qiv
