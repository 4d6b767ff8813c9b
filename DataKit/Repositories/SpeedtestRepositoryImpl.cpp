#include "DataKit/Repositories/SpeedtestRepositoryImpl.h"

#include "DataKit/API/Endpoints/SpeedtestEndpoints.h"
#include "DataKit/Mappings/AccountServiceMappings.h"

namespace qiv {

QCoro::Task<SpeedtestServerList> SpeedtestRepositoryImpl::fetchServers(std::optional<std::string> nodeId,
                                                                       std::optional<std::string> routingMode,
                                                                       CancelToken token) {
    const SpeedtestServerListDTO plan =
        co_await client_.send(APIEndpoints::getSpeedtestServers(std::move(nodeId), std::move(routingMode)), token);
    // checked() refuses the whole plan for one server that may not carry its
    // token; the mapping then refuses it for an address that does not parse.
    co_return toDomain(plan.checked());
}

}  // namespace qiv
