#include "DataKit/Repositories/BrowserAssistRepositoryImpl.h"

#include "DataKit/API/Endpoints/BrowserEndpoints.h"
#include "DataKit/Mappings/AccountServiceMappings.h"

namespace qiv {

BrowserAssistRepositoryImpl::BrowserAssistRepositoryImpl(APIClient& client) : client_(client) {}

QCoro::Task<std::string> BrowserAssistRepositoryImpl::assist(BrowserAssistRequest request, CancelToken token) {
    BrowserAssistResultDTO record =
        co_await client_.send(APIEndpoints::browserAssist(fromDomain(request), std::nullopt, std::nullopt), token);
    co_return std::move(record.text);
}

QCoro::Task<std::string> BrowserAssistRepositoryImpl::assist(BrowserAssistRequest request, std::string accountId,
                                                             CancelToken token) {
    // A request for an account the user has already left is not worth encoding.
    token.throwIfCancelled();
    BrowserAssistResultDTO record = co_await client_.send(
        APIEndpoints::browserAssist(fromDomain(request), std::move(accountId), std::nullopt), token);
    co_return std::move(record.text);
}

}  // namespace qiv
