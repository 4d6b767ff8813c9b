#pragma once

#include "DataKit/API/APIClient.h"
#include "DomainKit/SpeedTest/SpeedtestRepository.h"

namespace qiv {

// The speed-test plan over the backend: one send, the reply taken only as a
// whole. Every server's addresses receive its token, so a plan with any
// server whose addresses may not carry it (SpeedtestServerListDTO::checked())
// is refused like one whose addresses do not parse: DomainError::decoding.
// A not-modified reply is a decoding error too; the client's other failures
// pass unchanged. Keeps no state; `client` must outlive every call.
class SpeedtestRepositoryImpl final : public SpeedtestRepository {
public:
    explicit SpeedtestRepositoryImpl(APIClient& client) : client_(client) {}

    QCoro::Task<SpeedtestServerList> fetchServers(std::optional<std::string> nodeId,
                                                  std::optional<std::string> routingMode,
                                                  CancelToken token = {}) override;

private:
    APIClient& client_;
};

}  // namespace qiv
