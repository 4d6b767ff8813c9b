#include "DataKit/API/Endpoints/ConfigEndpoints.h"

#include "DataKit/API/EndpointTable.h"

namespace qiv::APIEndpoints {

Endpoint<ConfigSnapshotDTO> getConfig(OptionalText ifNoneMatch) {
    return {EndpointTable::getConfig, {.ifNoneMatch = std::move(ifNoneMatch)}};
}

Endpoint<HealthDTO> health() {
    return {EndpointTable::health, {}};
}

}  // namespace qiv::APIEndpoints
