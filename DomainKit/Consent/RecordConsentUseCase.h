#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Consent/ConsentRepository.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qiv {

// Records consents in one direct request for whoever is signed in; keeps
// nothing for later (the upload queue does that). The repository and the
// store must outlive it.
class RecordConsentUseCase {
public:
    struct Agreement {
        ConsentDocument document;
        std::string version;
        bool granted = false;
    };

    RecordConsentUseCase(ConsentRepository& consents, DataSharingConsentStore& store, std::function<Date()> now)
        : consents_(consents), store_(store), now_(std::move(now)) {}

    // The choices the device holds for the current account. Never fails.
    QCoro::Task<std::set<DataSharingConsent>> granted() const;
    // Changes the choice on the device, then sends it alone; true when the
    // backend accepted it. The device keeps the change either way.
    QCoro::Task<bool> setDataSharing(DataSharingConsent choice, bool granted) const;
    // One record per item, all with one time; a batch the policy refuses
    // throws DomainError::validation before anything is sent.
    QCoro::Task<std::vector<ConsentRecord>> recordAgreements(std::vector<Agreement> items) const;
    QCoro::Task<std::vector<ConsentRecord>> serverState() const;

private:
    ConsentRepository& consents_;
    DataSharingConsentStore& store_;
    std::function<Date()> now_;
};

}  // namespace qiv
