#include "DataKit/API/Endpoints/ConsentEndpoints.h"

#include "DataKit/API/EndpointTable.h"

namespace qiv::APIEndpoints {

Endpoint<ConsentStateDTO> recordConsents(ConsentRequestDTO body, OptionalText accountId) {
    return {EndpointTable::recordConsents,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = std::move(accountId)}}};
}

Endpoint<ConsentStateDTO> getConsents(OptionalText accountId) {
    return {EndpointTable::getConsents, {.binding = {.accountId = std::move(accountId)}}};
}

}  // namespace qiv::APIEndpoints
