#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/Records/ChannelRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of the distribution channel, one factory each. A factory only places its
// arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<ChannelDTO> getChannel();
Endpoint<ChannelDTO> bindChannel(ChannelBindDTO body, OptionalText accountId);

}  // namespace qiv::APIEndpoints
