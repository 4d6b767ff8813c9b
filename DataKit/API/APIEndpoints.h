#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/Records/AuthRecords.h"

#include <optional>
#include <string>

namespace qiv {

// The backend's operations, one factory each. A factory only places its
// arguments; it does no input or output and reads no state.
namespace APIEndpoints {

// The token refresh: no access token, always signed, bound to the session
// being refreshed, and never itself a reason for another refresh.
Endpoint<TokenPairDTO> refresh(RefreshRequestDTO body, bool broadcastsSessionEvents,
                               std::optional<std::string> sessionFingerprint);

}  // namespace APIEndpoints
}  // namespace qiv
