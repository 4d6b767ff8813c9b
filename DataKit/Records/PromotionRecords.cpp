#include "DataKit/Records/PromotionRecords.h"

namespace qiv {

PromotionShortcutDTO PromotionShortcutDTO::decode(const JSONObjectReader& reader) {
    PromotionShortcutDTO record;
    record.id = reader.required<std::string>("id");
    record.title = reader.required<std::string>("title");
    record.url = reader.required<std::string>("url");
    record.icon = reader.optional<std::string>("icon");
    record.sort = reader.required<std::int64_t>("sort");
    return record;
}

PromotionImageDTO PromotionImageDTO::decode(const JSONObjectReader& reader) {
    PromotionImageDTO record;
    record.asset = reader.required<std::string>("asset");
    record.width = reader.required<std::int64_t>("width");
    record.height = reader.required<std::int64_t>("height");
    return record;
}

PromotionLinkDTO PromotionLinkDTO::decode(const JSONObjectReader& reader) {
    PromotionLinkDTO record;
    record.type = reader.required<std::string>("type");
    record.url = reader.optional<std::string>("url");
    record.route = reader.optional<std::string>("route");
    return record;
}

PromotionFrequencyDTO PromotionFrequencyDTO::decode(const JSONObjectReader& reader) {
    PromotionFrequencyDTO record;
    record.dailyMax = reader.required<std::int64_t>("dailyMax");
    record.minIntervalMinutes = reader.required<std::int64_t>("minIntervalMinutes");
    return record;
}

PromotionAdDTO PromotionAdDTO::decode(const JSONObjectReader& reader) {
    PromotionAdDTO record;
    record.id = reader.required<std::string>("id");
    record.placement = reader.required<std::string>("placement");
    record.title = reader.optional<std::string>("title");
    record.image = reader.required<PromotionImageDTO>("image");
    record.durationSec = reader.optional<std::int64_t>("durationSec");
    record.link = reader.required<PromotionLinkDTO>("link");
    record.startsAt = reader.optional<Date>("startsAt");
    record.endsAt = reader.optional<Date>("endsAt");
    record.frequency = reader.required<PromotionFrequencyDTO>("frequency");
    record.trigger = reader.optional<std::string>("trigger");
    record.sort = reader.required<std::int64_t>("sort");
    record.updatedAt = reader.required<Date>("updatedAt");
    return record;
}

PromotionsDTO PromotionsDTO::decode(const JSONObjectReader& reader) {
    PromotionsDTO record;
    record.shortcuts = reader.required<std::vector<PromotionShortcutDTO>>("shortcuts");
    record.ads = reader.required<std::vector<PromotionAdDTO>>("ads");
    return record;
}

PromotionAssetDTO PromotionAssetDTO::decode(const JSONObjectReader& reader) {
    PromotionAssetDTO record;
    record.id = reader.required<std::string>("id");
    record.contentType = reader.required<std::string>("contentType");
    record.size = reader.required<std::int64_t>("size");
    record.width = reader.required<std::int64_t>("width");
    record.height = reader.required<std::int64_t>("height");
    record.data = reader.required<std::string>("data");
    return record;
}

}  // namespace qiv
