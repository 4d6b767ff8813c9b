#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/Records/ConsentRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of the consents the account has given, one factory each. A factory only places its
// arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<ConsentStateDTO> recordConsents(ConsentRequestDTO body, OptionalText accountId);
Endpoint<ConsentStateDTO> getConsents(OptionalText accountId);

}  // namespace qiv::APIEndpoints
