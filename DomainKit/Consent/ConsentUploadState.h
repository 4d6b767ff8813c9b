#pragma once

#include "DomainKit/Consent/ConsentRecord.h"

#include <string>
#include <vector>

namespace qiv {

// One decision waiting to reach the backend, for the account it belongs to.
struct PendingConsent {
    std::string id;  // unique per entry
    std::string accountId;
    ConsentRecord record;

    bool operator==(const PendingConsent&) const = default;
};

// The upload queue as it survives restarts.
struct ConsentUploadState {
    std::vector<PendingConsent> pending;          // oldest first
    std::vector<std::string> backfilledAccounts;  // accounts whose earlier choices were queued once

    static ConsentUploadState empty() { return {}; }

    bool operator==(const ConsentUploadState&) const = default;
};

}  // namespace qiv
