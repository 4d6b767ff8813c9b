#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/API/ResponseEnvelope.h"
#include "DataKit/Records/AreaRecords.h"
#include "DataKit/Records/NodeRecords.h"
#include "DataKit/Records/PinRecords.h"
#include "DataKit/Records/ProbeRecords.h"
#include "DataKit/Records/TunnelProfileRecords.h"
#include "DataKit/Records/TunnelRequestRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of nodes, the pinned node, the tunnel profile, probe targets and the exit IP, one factory each. A
// factory only places its arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<NodeCatalogDTO> getNodeCatalog();
Endpoint<NodeAreasDTO> getNodeAreas(const std::string& countryCode);
Endpoint<PinNodeResultDTO> pinNode(PinNodeRequestDTO body);
Endpoint<EmptyData> unpinNode();
Endpoint<TunnelProfileDTO> getTunnelProfile(TunnelProfileRequestDTO body, OptionalText accountId);
Endpoint<ProbeTargetsDTO> getProbeTargets();
Endpoint<ExitIPDTO> getExitIP(OptionalText host);

}  // namespace qiv::APIEndpoints
