#include "DataKit/API/Endpoints/PromotionEndpoints.h"

#include "DataKit/API/EndpointTable.h"

namespace qiv::APIEndpoints {

Endpoint<PromotionsDTO> getPromotions(OptionalText ifNoneMatch) {
    return {EndpointTable::getPromotions, {.ifNoneMatch = std::move(ifNoneMatch)}};
}

Endpoint<PromotionAssetDTO> getPromotionAsset(const std::string& id) {
    return {EndpointTable::getPromotionAsset, {.pathValue = id}};
}

}  // namespace qiv::APIEndpoints
