#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Browser/BrowserAssistRequest.h"

#include <QCoro/QCoroTask>

#include <string>

namespace qiv {

// The backend's assist service: translation, picture description, support
// answers and transcription. Each call answers the text the service produced;
// failures are DomainError values, a cancelled `token` gives CancelledError.
class BrowserAssistRepository {
public:
    virtual ~BrowserAssistRepository() = default;

    // For whoever is signed in.
    virtual QCoro::Task<std::string> assist(BrowserAssistRequest request, CancelToken token = {}) = 0;
    // On behalf of `accountId`: refused with sessionChanged once another
    // account is signed in. A repository that serves no per-account requests
    // always refuses so.
    virtual QCoro::Task<std::string> assist(BrowserAssistRequest request, std::string accountId,
                                            CancelToken token = {});
};

}  // namespace qiv
