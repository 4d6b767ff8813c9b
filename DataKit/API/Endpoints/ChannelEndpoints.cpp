#include "DataKit/API/Endpoints/ChannelEndpoints.h"

#include "DataKit/API/EndpointTable.h"

namespace qiv::APIEndpoints {

Endpoint<ChannelDTO> getChannel() {
    return {EndpointTable::getChannel, {}};
}

Endpoint<ChannelDTO> bindChannel(ChannelBindDTO body, OptionalText accountId) {
    return {EndpointTable::bindChannel,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = std::move(accountId)}}};
}

}  // namespace qiv::APIEndpoints
