#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/Records/ConfigRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of the remote configuration and the health check, one factory each. A factory only places its
// arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<ConfigSnapshotDTO> getConfig(OptionalText ifNoneMatch);
Endpoint<HealthDTO> health();

}  // namespace qiv::APIEndpoints
