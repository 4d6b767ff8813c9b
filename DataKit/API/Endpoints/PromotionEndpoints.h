#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/Records/PromotionRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of promotions and their assets, one factory each. A factory only places its
// arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<PromotionsDTO> getPromotions(OptionalText ifNoneMatch);
Endpoint<PromotionAssetDTO> getPromotionAsset(const std::string& id);

}  // namespace qiv::APIEndpoints
