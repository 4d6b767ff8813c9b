#pragma once

#include "CoreKit/SecureStore.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"

namespace qiv {

// The older, unscoped record of the data-sharing choices: one text for the
// device, no account. Kept for reading what earlier versions stored; the
// application uses AccountDataSharingConsentStore, which drops this record.
class KeychainDataSharingConsentStore final : public DataSharingConsentStore {
public:
    static constexpr const char* storageKey = "consent.data-sharing.v1";

    // The secure store must outlive it.
    explicit KeychainDataSharingConsentStore(SecureStore& secureStore) : secureStore_(secureStore) {}

    using DataSharingConsentStore::read;
    using DataSharingConsentStore::write;

    // Nothing when the record is absent or cannot be read.
    QCoro::Task<std::set<DataSharingConsent>> read() override;
    // A failed store is logged; there is no one to report it to.
    QCoro::Task<void> write(std::set<DataSharingConsent> granted) override;

private:
    SecureStore& secureStore_;
};

}  // namespace qiv
