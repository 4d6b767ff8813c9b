#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/Records/TelemetryRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of the upload of telemetry events, one factory each. A factory only places its
// arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<EventBatchResultDTO> postEvents(EventBatchDTO body, OptionalText accountId);

}  // namespace qiv::APIEndpoints
