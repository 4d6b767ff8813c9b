#include "DomainKit/Promotions/Promotion.h"

#include <cmath>

namespace qiv {
namespace {

constexpr std::int64_t promotionUnixMillisecondsAt2001 = 978'307'200'000;

// A date in the stored form.
struct PromotionStoredDate {
    Date date;

    nlohmann::json toJSON(bool /*snakeCaseKeys*/) const { return secondsSince2001(date); }

    static PromotionStoredDate fromJSON(const JSONValueReader& value) {
        if (!value.json().is_number()) value.typeMismatch("number (seconds since 2001-01-01)");
        const auto date = dateFromSecondsSince2001(value.json().get<double>());
        if (!date) value.fail("时间超出可表示的范围");
        return PromotionStoredDate{*date};
    }
};

std::optional<PromotionStoredDate> promotionStoredDate(const std::optional<Date>& date) {
    if (!date) return std::nullopt;
    return PromotionStoredDate{*date};
}

std::optional<Date> promotionDateOf(const std::optional<PromotionStoredDate>& date) {
    if (!date) return std::nullopt;
    return date->date;
}

}  // namespace

double secondsSince2001(Date date) {
    // Exact to the millisecond for every date the text form holds; beyond int64 at its
    // ends the subtraction goes through double.
    const std::int64_t unixMs = unixMilliseconds(date);
    std::int64_t sinceMs = 0;
    if (__builtin_sub_overflow(unixMs, promotionUnixMillisecondsAt2001, &sinceMs)) {
        return (static_cast<double>(unixMs) - static_cast<double>(promotionUnixMillisecondsAt2001)) / 1000.0;
    }
    return static_cast<double>(sinceMs) / 1000.0;
}

std::optional<Date> dateFromSecondsSince2001(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    // Dates reach the cache from the written form, so they lie within its years; a
    // number outside them is damage, and the bounds keep the double exact.
    const double unixMs = std::round(seconds * 1000.0) + static_cast<double>(promotionUnixMillisecondsAt2001);
    if (!(unixMs >= static_cast<double>(JSONCoding::earliestWritableMilliseconds) &&
          unixMs <= static_cast<double>(JSONCoding::latestWritableMilliseconds))) {
        return std::nullopt;
    }
    return dateFromUnixMilliseconds(static_cast<std::int64_t>(unixMs));
}

void PromotionImage::encode(JSONObjectWriter& writer) const {
    writer.field("asset", asset).field("width", width).field("height", height);
}

PromotionImage PromotionImage::decode(const JSONObjectReader& reader) {
    PromotionImage value;
    value.asset = reader.required<std::string>("asset");
    value.width = reader.required<std::int64_t>("width");
    value.height = reader.required<std::int64_t>("height");
    return value;
}

void PromotionLink::encode(JSONObjectWriter& writer) const {
    writer.field("type", type).field("url", url).field("route", route);
}

PromotionLink PromotionLink::decode(const JSONObjectReader& reader) {
    PromotionLink value;
    value.type = reader.required<std::string>("type");
    value.url = reader.optional<std::string>("url");
    value.route = reader.optional<std::string>("route");
    return value;
}

void PromotionFrequency::encode(JSONObjectWriter& writer) const {
    writer.field("dailyMax", dailyMax).field("minIntervalMinutes", minIntervalMinutes);
}

PromotionFrequency PromotionFrequency::decode(const JSONObjectReader& reader) {
    PromotionFrequency value;
    value.dailyMax = reader.required<std::int64_t>("dailyMax");
    value.minIntervalMinutes = reader.required<std::int64_t>("minIntervalMinutes");
    return value;
}

nlohmann::json Promotion::cacheJSON() const {
    nlohmann::json object = nlohmann::json::object();
    JSONObjectWriter writer(object, /*snakeCaseKeys=*/false);
    writer.field("id", id)
        .field("placement", placement)
        .field("title", title)
        .field("image", image)
        .field("durationSec", durationSec)
        .field("link", link)
        .field("startsAt", promotionStoredDate(startsAt))
        .field("endsAt", promotionStoredDate(endsAt))
        .field("frequency", frequency)
        .field("trigger", trigger)
        .field("sort", sort)
        .field("updatedAt", PromotionStoredDate{updatedAt});
    return object;
}

Promotion Promotion::fromCacheJSON(const nlohmann::json& json) {
    const JSONObjectReader reader(json, /*snakeCaseKeys=*/false);
    Promotion value;
    value.id = reader.required<std::string>("id");
    value.placement = reader.required<std::string>("placement");
    value.title = reader.optional<std::string>("title");
    value.image = reader.required<PromotionImage>("image");
    value.durationSec = reader.optional<std::int64_t>("durationSec");
    value.link = reader.required<PromotionLink>("link");
    value.startsAt = promotionDateOf(reader.optional<PromotionStoredDate>("startsAt"));
    value.endsAt = promotionDateOf(reader.optional<PromotionStoredDate>("endsAt"));
    value.frequency = reader.required<PromotionFrequency>("frequency");
    value.trigger = reader.optional<std::string>("trigger");
    value.sort = reader.required<std::int64_t>("sort");
    value.updatedAt = reader.required<PromotionStoredDate>("updatedAt").date;
    return value;
}

}  // namespace qiv
