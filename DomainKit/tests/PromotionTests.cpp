#include "DomainKit/Promotions/Promotion.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

namespace qiv {
namespace {

using PromotionValueErrorKind = JSONDecodingError::Kind;

const Date kPromotionValueStarts = dateFromUnixMilliseconds(1'709'251'200'000);   // 2024-03-01T00:00:00Z
const Date kPromotionValueEnds = dateFromUnixMilliseconds(1'711'929'600'000);     // 2024-04-01T00:00:00Z
const Date kPromotionValueUpdated = dateFromUnixMilliseconds(1'709'280'000'250);  // 2024-03-01T08:00:00.250Z

Promotion fullPromotion() {
    return Promotion{"ad-2",
                     "popup",
                     "春季特惠",
                     PromotionImage{"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", 640, 480},
                     8,
                     PromotionLink{"route", std::nullopt, "invite"},
                     kPromotionValueStarts,
                     kPromotionValueEnds,
                     PromotionFrequency{3, 120},
                     "foreground",
                     -5,
                     kPromotionValueUpdated};
}

TEST(PromotionValue, StoredFormReadsOnlyItsOwnForm) {
    const auto cached = fullPromotion().cacheJSON();
    const auto withMember = [&](const char* key, nlohmann::json value) {
        auto json = cached;
        json[key] = std::move(value);
        return json;
    };
    const auto withoutMember = [&](const char* key) {
        auto json = cached;
        json.erase(key);
        return json;
    };
    const std::pair<nlohmann::json, PromotionValueErrorKind> cases[] = {
        {withMember("updatedAt", "2024-03-01T08:00:00.250Z"),
         PromotionValueErrorKind::typeMismatch},  // the network date form
        {withMember("startsAt", true), PromotionValueErrorKind::typeMismatch},
        {withMember("updatedAt", 1e300), PromotionValueErrorKind::dataCorrupted},  // beyond any representable instant
        {withMember("updatedAt", nullptr), PromotionValueErrorKind::valueNotFound},
        {withoutMember("updatedAt"), PromotionValueErrorKind::keyNotFound},
        {withoutMember("frequency"), PromotionValueErrorKind::keyNotFound},
        // Network keys are not cache keys.
        {withMember("frequency", nlohmann::json{{"daily_max", 1}, {"min_interval_minutes", 2}}),
         PromotionValueErrorKind::keyNotFound},
        {nlohmann::json::array(), PromotionValueErrorKind::typeMismatch},
    };
    for (const auto& [json, kind] : cases) {
        try {
            Promotion::fromCacheJSON(json);
            ADD_FAILURE() << json.dump() << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << json.dump() << " -> " << error.what();
        }
    }
    // An optional member written in the network key style is simply not there.
    EXPECT_EQ(Promotion::fromCacheJSON(withMember("duration_sec", 99)).durationSec, 8);
}

TEST(PromotionValue, SecondsSince2001AreExactToTheMillisecond) {
    EXPECT_EQ(secondsSince2001(dateFromUnixMilliseconds(978'307'200'000)), 0.0);
    EXPECT_EQ(secondsSince2001(dateFromUnixMilliseconds(0)), -978'307'200.0);
    EXPECT_EQ(secondsSince2001(kPromotionValueUpdated), 730'972'800.25);
    EXPECT_EQ(dateFromSecondsSince2001(0.0), dateFromUnixMilliseconds(978'307'200'000));
    EXPECT_EQ(dateFromSecondsSince2001(730'972'800.2504), kPromotionValueUpdated) << "rounded to the millisecond";
    for (const std::int64_t ms : {1'709'280'000'001LL, 4'102'444'799'999LL, -1LL, -2'208'988'800'123LL}) {
        EXPECT_EQ(dateFromSecondsSince2001(secondsSince2001(dateFromUnixMilliseconds(ms))),
                  dateFromUnixMilliseconds(ms))
            << ms;
    }
    EXPECT_EQ(dateFromSecondsSince2001(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(dateFromSecondsSince2001(std::numeric_limits<double>::infinity()), std::nullopt);
    // The whole range of the network form, far past what a nanosecond clock holds (2262).
    EXPECT_EQ(dateFromSecondsSince2001(1e10), dateFromUnixMilliseconds(10'978'307'200'000)) << "2317";
    EXPECT_EQ(dateFromSecondsSince2001(252'423'993'599.999), dateFromUnixMilliseconds(253'402'300'799'999));
    EXPECT_EQ(dateFromSecondsSince2001(-63'145'526'400.0), dateFromUnixMilliseconds(-62'167'219'200'000));
    // Beyond the years 0000 to 9999 the number is damage: refused, never clamped.
    EXPECT_EQ(dateFromSecondsSince2001(252'423'993'600.0), std::nullopt) << "10000-01-01";
    EXPECT_EQ(dateFromSecondsSince2001(-63'145'526'400.001), std::nullopt) << "the last instant of year -1";
    EXPECT_EQ(dateFromSecondsSince2001(1e300), std::nullopt);
    EXPECT_EQ(dateFromSecondsSince2001(-1e300), std::nullopt);
}

}  // namespace
}  // namespace qiv
