#pragma once

#include "DataKit/Records/PromotionRecords.h"
#include "DomainKit/Promotions/Promotion.h"

// From the promotion wire records to the promotion flow's values. Pure and
// total: every field is copied as sent, lists keep the server's order.
namespace qiv {

PromotionShortcut toDomain(const PromotionShortcutDTO& record);
Promotion toDomain(const PromotionAdDTO& record);
PromotionList toDomain(const PromotionsDTO& record);
PromotionAsset toDomain(const PromotionAssetDTO& record);

}  // namespace qiv
