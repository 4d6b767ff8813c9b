#include "DataKit/API/Endpoints/BrowserEndpoints.h"

#include "DataKit/API/EndpointTable.h"

namespace qiv::APIEndpoints {

Endpoint<BrowserAssistResultDTO> browserAssist(BrowserAssistRequestDTO body, OptionalText accountId,
                                               std::optional<SessionGeneration> generation) {
    return {EndpointTable::browserAssist,
            {.body = EndpointBody::of(std::move(body)),
             .binding = {.accountId = std::move(accountId), .generation = generation}}};
}

Endpoint<BrowserSearchResultDTO> browserSearch(BrowserSearchRequestDTO body, const std::string& accountId,
                                               std::optional<SessionGeneration> generation) {
    return {EndpointTable::browserSearch,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = accountId, .generation = generation}}};
}

Endpoint<BrowserSuggestResultDTO> browserSuggest(BrowserSuggestRequestDTO body, const std::string& accountId,
                                                 std::optional<SessionGeneration> generation) {
    return {EndpointTable::browserSuggest,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = accountId, .generation = generation}}};
}

}  // namespace qiv::APIEndpoints
