#include "DataKit/Repositories/BrowserSearchRepositoryImpl.h"

#include "CoreKit/Unicode.h"
#include "DataKit/API/Endpoints/BrowserEndpoints.h"

namespace qiv {

BrowserSearchRepositoryImpl::BrowserSearchRepositoryImpl(APIClient& client, SessionStore& sessionStore)
    : client_(client), sessionStore_(sessionStore) {}

QCoro::Task<BrowserSearchResult> BrowserSearchRepositoryImpl::search(std::string query, std::int64_t page, bool ai,
                                                                     std::string accountId, CancelToken token) {
    // Read before queueing: the request belongs to the session of the moment
    // the user asked, not of the moment its turn comes.
    const SessionGeneration generation = sessionStore_.sessionGeneration();
    BrowserSearchRequestDTO body(std::move(query), page, ai);
    co_return co_await dispatchGate_.run<BrowserSearchResult>(
        [this, &body, &accountId, generation, &token] {
            return sendSearch(std::move(body), std::move(accountId), generation, token);
        },
        token);
}

QCoro::Task<std::vector<std::string>> BrowserSearchRepositoryImpl::suggest(std::string query, std::string accountId,
                                                                           CancelToken token) {
    const SessionGeneration generation = sessionStore_.sessionGeneration();
    BrowserSuggestRequestDTO body(std::move(query));
    co_return co_await dispatchGate_.run<std::vector<std::string>>(
        [this, &body, &accountId, generation, &token] {
            return sendSuggest(std::move(body), std::move(accountId), generation, token);
        },
        token);
}

// Runs holding the gate, which is released however this ends.
QCoro::Task<BrowserSearchResult> BrowserSearchRepositoryImpl::sendSearch(BrowserSearchRequestDTO body,
                                                                         std::string accountId,
                                                                         SessionGeneration generation,
                                                                         CancelToken token) {
    token.throwIfCancelled();
    BrowserSearchResultDTO record =
        co_await client_.send(APIEndpoints::browserSearch(std::move(body), accountId, generation), token);
    token.throwIfCancelled();
    co_return record.domain();
}

QCoro::Task<std::vector<std::string>> BrowserSearchRepositoryImpl::sendSuggest(BrowserSuggestRequestDTO body,
                                                                               std::string accountId,
                                                                               SessionGeneration generation,
                                                                               CancelToken token) {
    token.throwIfCancelled();
    BrowserSuggestResultDTO record =
        co_await client_.send(APIEndpoints::browserSuggest(std::move(body), accountId, generation), token);
    token.throwIfCancelled();
    co_return acceptedSuggestions(record.suggestions);
}

std::vector<std::string> BrowserSearchRepositoryImpl::acceptedSuggestions(const std::vector<std::string>& suggestions) {
    std::vector<std::string> accepted;
    for (const auto& suggestion : suggestions) {
        if (accepted.size() == maxSuggestions) break;
        if (suggestion.empty() || unicode::scalarCount(suggestion) > maxSuggestionLength) continue;
        accepted.push_back(suggestion);
    }
    return accepted;
}

}  // namespace qiv
