#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/Records/SpeedtestRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of the speed-test plan, one factory each. A factory only places its
// arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<SpeedtestServerListDTO> getSpeedtestServers(OptionalText nodeId, OptionalText routingMode);

}  // namespace qiv::APIEndpoints
