#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the backend promotes inside the app, as the promotion flow holds it:
// server-chosen browser shortcuts, splash and pop-up promotions, and their
// image assets. The values check no word, range, length or address; the flow
// acts on them.
//
// A promotion also has a stored form: the promotion cache keeps one per
// account with the field names as keys and dates as seconds since 2001-01-01
// 00:00:00 UTC. Only that form is read back from the cache.
namespace qiv {

// Seconds (with fraction) since 2001-01-01 00:00:00 UTC, the promotion cache's date form.
double secondsSince2001(Date date);
// Rounded to the millisecond; none for a number outside the years 0000 to 9999
// (the dates the network form can carry) or not finite.
std::optional<Date> dateFromSecondsSince2001(double seconds);

// One browser shortcut the server picked.
struct PromotionShortcut {
    std::string id;
    std::string title;
    std::string url;  // taken as sent; the browser decides whether it can open it
    std::optional<std::string> icon;
    std::int64_t sort{};  // display order, ascending

    bool operator==(const PromotionShortcut&) const = default;
};

// The image of a promotion, named by its asset id.
struct PromotionImage {
    std::string asset;  // the lowercase hex SHA-256 of the image bytes, as the server states it
    std::int64_t width{};
    std::int64_t height{};

    void encode(JSONObjectWriter& writer) const;
    static PromotionImage decode(const JSONObjectReader& reader);

    bool operator==(const PromotionImage&) const = default;
};

// Where a click on a promotion leads.
struct PromotionLink {
    std::string type;                  // "url" or "route"; any word is kept
    std::optional<std::string> url;    // for "url"
    std::optional<std::string> route;  // for "route": an in-app page word

    void encode(JSONObjectWriter& writer) const;
    static PromotionLink decode(const JSONObjectReader& reader);

    bool operator==(const PromotionLink&) const = default;
};

// The promotion's own display caps.
struct PromotionFrequency {
    std::int64_t dailyMax{};
    std::int64_t minIntervalMinutes{};

    void encode(JSONObjectWriter& writer) const;
    static PromotionFrequency decode(const JSONObjectReader& reader);

    bool operator==(const PromotionFrequency&) const = default;
};

// One promotion.
struct Promotion {
    std::string id;
    std::string placement;  // "splash" or "popup"; any word is kept
    std::optional<std::string> title;
    PromotionImage image;
    std::optional<std::int64_t> durationSec;
    PromotionLink link;
    std::optional<Date> startsAt;
    std::optional<Date> endsAt;
    PromotionFrequency frequency;
    std::optional<std::string> trigger;  // "launch" or "foreground"; any word is kept
    std::int64_t sort{};                 // order among promotions, ascending
    Date updatedAt{};

    // The stored form: an object keyed by the field names, absent members
    // left out, dates as JSON numbers of seconds since 2001-01-01 UTC.
    nlohmann::json cacheJSON() const;
    // Throws JSONDecodingError unless `json` is a promotion in the stored form.
    static Promotion fromCacheJSON(const nlohmann::json& json);

    bool operator==(const Promotion&) const = default;
};

// The promotion list: the shortcuts and the promotions in the server's order.
struct PromotionList {
    std::vector<PromotionShortcut> shortcuts;
    std::vector<Promotion> ads;

    bool operator==(const PromotionList&) const = default;
};

// One image asset.
struct PromotionAsset {
    std::string id;
    std::string contentType;  // the image's media type, any word
    std::int64_t size{};      // byte count as the server states it
    std::int64_t width{};
    std::int64_t height{};
    std::string data;  // the image bytes in Base64, checked by the promotion flow

    bool operator==(const PromotionAsset&) const = default;
};

}  // namespace qiv
