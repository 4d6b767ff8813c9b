#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The wire records of what the backend promotes inside the app: server-chosen
// browser shortcuts, splash and pop-up promotions, and their image assets.
// They are read in the network form only and leave the data layer as the
// promotion flow's values (PromotionMappings); the promotion cache keeps
// those in a stored form of their own.
//
// The records check no word, range, length or address; the promotion flow acts
// on them.
namespace qiv {

// One browser shortcut the server picked.
struct PromotionShortcutDTO {
    std::string id;
    std::string title;
    std::string url;  // taken as sent; the browser decides whether it can open it
    std::optional<std::string> icon;
    std::int64_t sort{};  // display order, ascending

    static PromotionShortcutDTO decode(const JSONObjectReader& reader);

    bool operator==(const PromotionShortcutDTO&) const = default;
};

// The image of a promotion, named by its asset id.
struct PromotionImageDTO {
    std::string asset;  // the lowercase hex SHA-256 of the image bytes, as the server states it
    std::int64_t width{};
    std::int64_t height{};

    static PromotionImageDTO decode(const JSONObjectReader& reader);

    bool operator==(const PromotionImageDTO&) const = default;
};

// Where a click on a promotion leads.
struct PromotionLinkDTO {
    std::string type;                  // "url" or "route"; any word is kept
    std::optional<std::string> url;    // for "url"
    std::optional<std::string> route;  // for "route": an in-app page word

    static PromotionLinkDTO decode(const JSONObjectReader& reader);

    bool operator==(const PromotionLinkDTO&) const = default;
};

// The promotion's own display caps.
struct PromotionFrequencyDTO {
    std::int64_t dailyMax{};
    std::int64_t minIntervalMinutes{};

    static PromotionFrequencyDTO decode(const JSONObjectReader& reader);

    bool operator==(const PromotionFrequencyDTO&) const = default;
};

// One promotion.
struct PromotionAdDTO {
    std::string id;
    std::string placement;  // "splash" or "popup"; any word is kept
    std::optional<std::string> title;
    PromotionImageDTO image;
    std::optional<std::int64_t> durationSec;
    PromotionLinkDTO link;
    std::optional<Date> startsAt;
    std::optional<Date> endsAt;
    PromotionFrequencyDTO frequency;
    std::optional<std::string> trigger;  // "launch" or "foreground"; any word is kept
    std::int64_t sort{};                 // order among promotions, ascending
    Date updatedAt{};

    // The network form: dates as RFC 3339 text.
    static PromotionAdDTO decode(const JSONObjectReader& reader);

    bool operator==(const PromotionAdDTO&) const = default;
};

// The reply of the promotion list. One malformed entry fails all of it.
struct PromotionsDTO {
    std::vector<PromotionShortcutDTO> shortcuts;
    std::vector<PromotionAdDTO> ads;

    static PromotionsDTO decode(const JSONObjectReader& reader);

    bool operator==(const PromotionsDTO&) const = default;
};

// The reply of one image asset.
struct PromotionAssetDTO {
    std::string id;
    std::string contentType;  // the image's media type, any word
    std::int64_t size{};      // byte count as the server states it
    std::int64_t width{};
    std::int64_t height{};
    std::string data;  // the image bytes in Base64, checked by the promotion flow

    static PromotionAssetDTO decode(const JSONObjectReader& reader);

    bool operator==(const PromotionAssetDTO&) const = default;
};

}  // namespace qiv
