#include "DataKit/Records/PromotionRecords.h"

#include <cmath>

namespace qiv {
namespace {

constexpr std::int64_t kUnixMillisecondsAt2001 = 978'307'200'000;

// A date in the cache form.
struct CacheDate {
    Date date;

    nlohmann::json toJSON(bool /*snakeCaseKeys*/) const { return secondsSince2001(date); }

    static CacheDate fromJSON(const JSONValueReader& value) {
        if (!value.json().is_number()) value.typeMismatch("number (seconds since 2001-01-01)");
        const auto date = dateFromSecondsSince2001(value.json().get<double>());
        if (!date) value.fail("时间超出可表示的范围");
        return CacheDate{*date};
    }
};

Date dateOf(Date date) {
    return date;
}
Date dateOf(const CacheDate& date) {
    return date.date;
}

template <class DateField>
std::optional<Date> dateOf(const std::optional<DateField>& date) {
    if (!date) return std::nullopt;
    return dateOf(*date);
}

std::optional<CacheDate> cacheDate(const std::optional<Date>& date) {
    if (!date) return std::nullopt;
    return CacheDate{*date};
}

// One field list for both forms; only the way dates are read differs.
template <class DateField>
PromotionAdDTO decodeAd(const JSONObjectReader& reader) {
    PromotionAdDTO record;
    record.id = reader.required<std::string>("id");
    record.placement = reader.required<std::string>("placement");
    record.title = reader.optional<std::string>("title");
    record.image = reader.required<PromotionImageDTO>("image");
    record.durationSec = reader.optional<std::int64_t>("durationSec");
    record.link = reader.required<PromotionLinkDTO>("link");
    record.startsAt = dateOf(reader.optional<DateField>("startsAt"));
    record.endsAt = dateOf(reader.optional<DateField>("endsAt"));
    record.frequency = reader.required<PromotionFrequencyDTO>("frequency");
    record.trigger = reader.optional<std::string>("trigger");
    record.sort = reader.required<std::int64_t>("sort");
    record.updatedAt = dateOf(reader.required<DateField>("updatedAt"));
    return record;
}

}  // namespace

double secondsSince2001(Date date) {
    // Exact to the millisecond for every date the text form holds; beyond int64 at its
    // ends the subtraction goes through double.
    const std::int64_t unixMs = unixMilliseconds(date);
    std::int64_t sinceMs = 0;
    if (__builtin_sub_overflow(unixMs, kUnixMillisecondsAt2001, &sinceMs)) {
        return (static_cast<double>(unixMs) - static_cast<double>(kUnixMillisecondsAt2001)) / 1000.0;
    }
    return static_cast<double>(sinceMs) / 1000.0;
}

std::optional<Date> dateFromSecondsSince2001(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    // Dates reach the cache from the written form, so they lie within its years; a
    // number outside them is damage, and the bounds keep the double exact.
    const double unixMs = std::round(seconds * 1000.0) + static_cast<double>(kUnixMillisecondsAt2001);
    if (!(unixMs >= static_cast<double>(JSONCoding::earliestWritableMilliseconds) &&
          unixMs <= static_cast<double>(JSONCoding::latestWritableMilliseconds))) {
        return std::nullopt;
    }
    return dateFromUnixMilliseconds(static_cast<std::int64_t>(unixMs));
}

PromotionShortcutDTO PromotionShortcutDTO::decode(const JSONObjectReader& reader) {
    PromotionShortcutDTO record;
    record.id = reader.required<std::string>("id");
    record.title = reader.required<std::string>("title");
    record.url = reader.required<std::string>("url");
    record.icon = reader.optional<std::string>("icon");
    record.sort = reader.required<std::int64_t>("sort");
    return record;
}

void PromotionImageDTO::encode(JSONObjectWriter& writer) const {
    writer.field("asset", asset).field("width", width).field("height", height);
}

PromotionImageDTO PromotionImageDTO::decode(const JSONObjectReader& reader) {
    PromotionImageDTO record;
    record.asset = reader.required<std::string>("asset");
    record.width = reader.required<std::int64_t>("width");
    record.height = reader.required<std::int64_t>("height");
    return record;
}

void PromotionLinkDTO::encode(JSONObjectWriter& writer) const {
    writer.field("type", type).field("url", url).field("route", route);
}

PromotionLinkDTO PromotionLinkDTO::decode(const JSONObjectReader& reader) {
    PromotionLinkDTO record;
    record.type = reader.required<std::string>("type");
    record.url = reader.optional<std::string>("url");
    record.route = reader.optional<std::string>("route");
    return record;
}

void PromotionFrequencyDTO::encode(JSONObjectWriter& writer) const {
    writer.field("dailyMax", dailyMax).field("minIntervalMinutes", minIntervalMinutes);
}

PromotionFrequencyDTO PromotionFrequencyDTO::decode(const JSONObjectReader& reader) {
    PromotionFrequencyDTO record;
    record.dailyMax = reader.required<std::int64_t>("dailyMax");
    record.minIntervalMinutes = reader.required<std::int64_t>("minIntervalMinutes");
    return record;
}

PromotionAdDTO PromotionAdDTO::decode(const JSONObjectReader& reader) {
    return decodeAd<Date>(reader);
}

nlohmann::json PromotionAdDTO::cacheJSON() const {
    nlohmann::json object = nlohmann::json::object();
    JSONObjectWriter writer(object, /*snakeCaseKeys=*/false);
    writer.field("id", id)
        .field("placement", placement)
        .field("title", title)
        .field("image", image)
        .field("durationSec", durationSec)
        .field("link", link)
        .field("startsAt", cacheDate(startsAt))
        .field("endsAt", cacheDate(endsAt))
        .field("frequency", frequency)
        .field("trigger", trigger)
        .field("sort", sort)
        .field("updatedAt", CacheDate{updatedAt});
    return object;
}

PromotionAdDTO PromotionAdDTO::fromCacheJSON(const nlohmann::json& json) {
    return decodeAd<CacheDate>(JSONObjectReader(json, /*snakeCaseKeys=*/false));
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
