#include "DataKit/Mappings/PromotionMappings.h"


namespace qiv {

PromotionShortcut toDomain(const PromotionShortcutDTO& record) {
    return PromotionShortcut{
        .id = record.id, .title = record.title, .url = record.url, .icon = record.icon, .sort = record.sort};
}

Promotion toDomain(const PromotionAdDTO& record) {
    return Promotion{
        .id = record.id,
        .placement = record.placement,
        .title = record.title,
        .image = PromotionImage{.asset = record.image.asset, .width = record.image.width, .height = record.image.height},
        .durationSec = record.durationSec,
        .link = PromotionLink{.type = record.link.type, .url = record.link.url, .route = record.link.route},
        .startsAt = record.startsAt,
        .endsAt = record.endsAt,
        .frequency = PromotionFrequency{.dailyMax = record.frequency.dailyMax,
                                        .minIntervalMinutes = record.frequency.minIntervalMinutes},
        .trigger = record.trigger,
        .sort = record.sort,
        .updatedAt = record.updatedAt,
    };
}

PromotionList toDomain(const PromotionsDTO& record) {
    PromotionList list;
    list.shortcuts.reserve(record.shortcuts.size());
    for (const auto& shortcut : record.shortcuts) list.shortcuts.push_back(toDomain(shortcut));
    list.ads.reserve(record.ads.size());
    for (const auto& ad : record.ads) list.ads.push_back(toDomain(ad));
    return list;
}

PromotionAsset toDomain(const PromotionAssetDTO& record) {
    return PromotionAsset{.id = record.id,
                          .contentType = record.contentType,
                          .size = record.size,
                          .width = record.width,
                          .height = record.height,
                          .data = record.data};
}

}  // namespace qiv
