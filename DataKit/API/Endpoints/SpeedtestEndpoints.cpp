#include "DataKit/API/Endpoints/SpeedtestEndpoints.h"

#include "DataKit/API/EndpointTable.h"

namespace qiv::APIEndpoints {

Endpoint<SpeedtestServerListDTO> getSpeedtestServers(OptionalText nodeId, OptionalText routingMode) {
    std::vector<QueryItem> query;
    if (nodeId) query.push_back({"node_id", *nodeId});
    if (routingMode) query.push_back({"routing_mode", *routingMode});
    return {EndpointTable::getSpeedtestServers, {.queryItems = std::move(query)}};
}

}  // namespace qiv::APIEndpoints
