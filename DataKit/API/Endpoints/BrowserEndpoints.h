#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/Records/BrowserServiceRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of the browser's search, suggestion and assist services, one factory each. A factory only places its
// arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<BrowserAssistResultDTO> browserAssist(BrowserAssistRequestDTO body, OptionalText accountId,
                                               std::optional<SessionGeneration> generation);
Endpoint<BrowserSearchResultDTO> browserSearch(BrowserSearchRequestDTO body, const std::string& accountId,
                                               std::optional<SessionGeneration> generation);
Endpoint<BrowserSuggestResultDTO> browserSuggest(BrowserSuggestRequestDTO body, const std::string& accountId,
                                                 std::optional<SessionGeneration> generation);

}  // namespace qiv::APIEndpoints
