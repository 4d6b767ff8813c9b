#include "DataKit/API/Endpoints/TelemetryEndpoints.h"

#include "DataKit/API/EndpointTable.h"

namespace qiv::APIEndpoints {

Endpoint<EventBatchResultDTO> postEvents(EventBatchDTO body, OptionalText accountId) {
    return {EndpointTable::postEvents,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = std::move(accountId)}}};
}

}  // namespace qiv::APIEndpoints
