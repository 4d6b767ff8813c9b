#pragma once

#include "DataKit/API/APIClient.h"
#include "DomainKit/Browser/BrowserAssistRepository.h"

namespace qiv {

// The assist service over the backend. Each call is bound to the session
// generation current when its send starts. Holds nothing but the client, so
// calls may run side by side; the client must outlive it.
class BrowserAssistRepositoryImpl final : public BrowserAssistRepository {
public:
    explicit BrowserAssistRepositoryImpl(APIClient& client);

    QCoro::Task<std::string> assist(BrowserAssistRequest request, CancelToken token = {}) override;
    QCoro::Task<std::string> assist(BrowserAssistRequest request, std::string accountId,
                                    CancelToken token = {}) override;

private:
    APIClient& client_;
};

}  // namespace qiv
