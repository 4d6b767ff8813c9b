#pragma once

#include "DataKit/API/APIClient.h"
#include "DomainKit/Consent/ConsentRepository.h"

namespace qiv {

// The consent records over the backend. Holds nothing but the client, so calls
// may run side by side; the client must outlive it.
class ConsentRepositoryImpl final : public ConsentRepository {
public:
    explicit ConsentRepositoryImpl(APIClient& client);

    using ConsentRepository::current;
    using ConsentRepository::record;

    // Sends the records in the order given, each as it is.
    QCoro::Task<std::vector<ConsentRecord>> record(std::vector<ConsentRecord> records,
                                                   std::optional<std::string> accountId,
                                                   CancelToken token = {}) override;
    QCoro::Task<std::vector<ConsentRecord>> current(std::optional<std::string> accountId,
                                                    CancelToken token = {}) override;

private:
    APIClient& client_;
};

}  // namespace qiv
