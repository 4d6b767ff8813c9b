#pragma once

#include "CoreKit/Async/SerialGate.h"
#include "DataKit/API/APIClient.h"
#include "DataKit/Records/BrowserServiceRecords.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Browser/BrowserSearchRepository.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

// Search and suggestions over the backend. One request of this repository is
// in flight at a time: calls queue at its dispatch gate in arrival order, and
// each binds to the session generation read before it queued, so a call that
// waited through a change of session fails with sessionChanged instead of
// sending for the new one. Used from the client's thread; the client and the
// store must outlive it.
class BrowserSearchRepositoryImpl final : public BrowserSearchRepository {
public:
    // Suggestions kept from a reply: the first `maxSuggestions` that are not
    // empty and have at most `maxSuggestionLength` Unicode scalars.
    static constexpr std::size_t maxSuggestions = 8;
    static constexpr std::size_t maxSuggestionLength = 512;

    BrowserSearchRepositoryImpl(APIClient& client, SessionStore& sessionStore);

    QCoro::Task<BrowserSearchResult> search(std::string query, std::int64_t page, bool ai, std::string accountId,
                                            CancelToken token = {}) override;
    QCoro::Task<std::vector<std::string>> suggest(std::string query, std::string accountId,
                                                  CancelToken token = {}) override;

    // The suggestions of a reply as the browser may show them.
    static std::vector<std::string> acceptedSuggestions(const std::vector<std::string>& suggestions);

private:
    QCoro::Task<BrowserSearchResult> sendSearch(BrowserSearchRequestDTO body, std::string accountId,
                                                SessionGeneration generation, CancelToken token);
    QCoro::Task<std::vector<std::string>> sendSuggest(BrowserSuggestRequestDTO body, std::string accountId,
                                                      SessionGeneration generation, CancelToken token);

    APIClient& client_;
    SessionStore& sessionStore_;
    SerialGate dispatchGate_;
};

}  // namespace qiv
