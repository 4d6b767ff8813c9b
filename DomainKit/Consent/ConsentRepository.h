#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Consent/ConsentRecord.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The consent decisions the backend holds. Every operation answers the
// records the backend holds after it, in its order; failures are DomainError
// values (sessionChanged when the request was bound to an account that is no
// longer signed in), a cancelled `token` gives CancelledError.
class ConsentRepository {
public:
    virtual ~ConsentRepository() = default;

    // For whoever is signed in.
    QCoro::Task<std::vector<ConsentRecord>> record(std::vector<ConsentRecord> records, CancelToken token = {}) {
        return record(std::move(records), std::nullopt, std::move(token));
    }
    QCoro::Task<std::vector<ConsentRecord>> current(CancelToken token = {}) {
        return current(std::nullopt, std::move(token));
    }

    // Bound to `accountId` when one is given.
    virtual QCoro::Task<std::vector<ConsentRecord>> record(std::vector<ConsentRecord> records,
                                                           std::optional<std::string> accountId,
                                                           CancelToken token = {}) = 0;
    virtual QCoro::Task<std::vector<ConsentRecord>> current(std::optional<std::string> accountId,
                                                            CancelToken token = {}) = 0;
};

}  // namespace qiv
