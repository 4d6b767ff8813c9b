#include "DataKit/Repositories/ConsentRepositoryImpl.h"

#include "DataKit/API/Endpoints/ConsentEndpoints.h"
#include "DataKit/Mappings/AccountServiceMappings.h"

namespace qiv {
namespace {

std::vector<ConsentRecord> consentRepositoryImplToDomain(const ConsentStateDTO& state) {
    std::vector<ConsentRecord> records;
    records.reserve(state.items.size());
    for (const auto& item : state.items) records.push_back(qiv::toDomain(item));
    return records;
}

}  // namespace

ConsentRepositoryImpl::ConsentRepositoryImpl(APIClient& client) : client_(client) {}

QCoro::Task<std::vector<ConsentRecord>> ConsentRepositoryImpl::record(std::vector<ConsentRecord> records,
                                                                      std::optional<std::string> accountId,
                                                                      CancelToken token) {
    ConsentRequestDTO body;
    body.items.reserve(records.size());
    for (const auto& consent : records) body.items.push_back(fromDomain(consent));
    const ConsentStateDTO state =
        co_await client_.send(APIEndpoints::recordConsents(std::move(body), std::move(accountId)), token);
    co_return consentRepositoryImplToDomain(state);
}

QCoro::Task<std::vector<ConsentRecord>> ConsentRepositoryImpl::current(std::optional<std::string> accountId,
                                                                       CancelToken token) {
    const ConsentStateDTO state = co_await client_.send(APIEndpoints::getConsents(std::move(accountId)), token);
    co_return consentRepositoryImplToDomain(state);
}

}  // namespace qiv
