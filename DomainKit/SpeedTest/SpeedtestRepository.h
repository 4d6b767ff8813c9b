#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/SpeedTest/SpeedtestServerList.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qiv {

// The speed-test plan port: the servers and limits the backend issues for
// the line in use.
class SpeedtestRepository {
public:
    virtual ~SpeedtestRepository() = default;

    // The plan for a node and a routing mode (either may be left out). Throws
    // DomainError: decoding when the plan cannot be used as a whole;
    // CancelledError, never a DomainError, once `token` is cancelled.
    virtual QCoro::Task<SpeedtestServerList> fetchServers(std::optional<std::string> nodeId,
                                                          std::optional<std::string> routingMode,
                                                          CancelToken token = {}) = 0;
};

}  // namespace qiv
