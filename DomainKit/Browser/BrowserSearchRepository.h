#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Browser/BrowserSearchResult.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

// The backend's own search service, on behalf of one account. Failures are
// DomainError values; a result the browser must not use is
// BrowserSearchFailure; a cancelled `token` ends a call with CancelledError.
class BrowserSearchRepository {
public:
    virtual ~BrowserSearchRepository() = default;

    // One page of results; `ai` asks for a machine-written summary.
    virtual QCoro::Task<BrowserSearchResult> search(std::string query, std::int64_t page, bool ai,
                                                    std::string accountId, CancelToken token = {}) = 0;
    // Completions for the text being typed, in the service's order.
    virtual QCoro::Task<std::vector<std::string>> suggest(std::string query, std::string accountId,
                                                          CancelToken token = {}) = 0;
};

}  // namespace qiv
