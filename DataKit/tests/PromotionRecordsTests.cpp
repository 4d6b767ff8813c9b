#include "DataKit/Mappings/PromotionMappings.h"
#include "DataKit/Records/PromotionRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

const Date kPromotionRecordsStarts = dateFromUnixMilliseconds(1'709'251'200'000);   // 2024-03-01T00:00:00Z
const Date kPromotionRecordsEnds = dateFromUnixMilliseconds(1'711'929'600'000);     // 2024-04-01T00:00:00Z
const Date kPromotionRecordsUpdated = dateFromUnixMilliseconds(1'709'280'000'250);  // 2024-03-01T08:00:00.250Z
const std::string kAsset = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

template <class Record>
void promotionRecordsExpectFailures(const std::pair<std::string, Kind>* begin,
                                    const std::pair<std::string, Kind>* end) {
    for (auto it = begin; it != end; ++it) {
        try {
            JSONCoding::decode<Record>(it->first, /*snakeCaseKeys=*/true);
            ADD_FAILURE() << it->first << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), it->second) << it->first << " -> " << error.what();
        }
    }
}

PromotionsDTO decodeList(std::string_view text) {
    return JSONCoding::decode<PromotionsDTO>(text, /*snakeCaseKeys=*/true);
}

// The members of a complete ad in the network form, for building faulty variants.
std::string adMembers() {
    return R"("id":"ad-1","placement":"splash","image":{"asset":")" + kAsset +
           R"(","width":1200,"height":800},"link":{"type":"url","url":"https://example.com/x"},)"
           R"("frequency":{"daily_max":2,"min_interval_minutes":60},"sort":1,"updated_at":"2024-03-01T08:00:00.250Z")";
}

std::string listWithAd(const std::string& members) {
    return R"({"shortcuts":[],"ads":[{)" + members + "}]}";
}

// `members` without the one named member (the complete list is written in one order).
std::string without(std::string members, const std::string& key) {
    const auto start = members.find("\"" + key + "\":");
    EXPECT_NE(start, std::string::npos) << key;
    int depth = 0;
    auto end = start;
    for (; end < members.size(); ++end) {
        const char c = members[end];
        if (c == '{') ++depth;
        if (c == '}') --depth;
        if (c == ',' && depth == 0) break;
    }
    if (end < members.size()) return members.erase(start, end - start + 1);
    return members.erase(start == 0 ? 0 : start - 1);  // the last member: drop the comma before it
}

PromotionAdDTO fullAd() {
    return PromotionAdDTO{"ad-2",
                          "popup",
                          "春季特惠",
                          PromotionImageDTO{kAsset, 640, 480},
                          8,
                          PromotionLinkDTO{"route", std::nullopt, "invite"},
                          kPromotionRecordsStarts,
                          kPromotionRecordsEnds,
                          PromotionFrequencyDTO{3, 120},
                          "foreground",
                          -5,
                          kPromotionRecordsUpdated};
}

TEST(PromotionRecords, ListDecodesShortcutsAndAdsInServerOrder) {
    const auto list = decodeList(R"({
        "shortcuts": [
            {"id": "s1", "title": "新闻", "url": "https://news.example.com/", "icon": "news", "sort": 2, "badge": "new"},
            {"id": "s2", "title": "视频", "url": "https://video.example.com/", "icon": null, "sort": 2},
            {"id": "s0", "title": "搜索", "url": "qiv://search", "sort": 1}
        ],
        "ads": [
            {"id": "ad-2", "placement": "popup", "title": "春季特惠",
             "image": {"asset": ")" +
                                 kAsset + R"(", "width": 640, "height": 480, "format": "png"},
             "duration_sec": 8, "link": {"type": "route", "route": "invite", "url": null},
             "starts_at": "2024-03-01T08:00:00+08:00", "ends_at": "2024-04-01T00:00:00Z",
             "frequency": {"daily_max": 3, "min_interval_minutes": 120}, "trigger": "foreground",
             "sort": -5, "updated_at": "2024-03-01T08:00:00.250Z", "campaign": "spring"}
        ],
        "generated_at": "2024-03-01T08:00:00Z"
    })");
    const PromotionsDTO expected{
        {{"s1", "新闻", "https://news.example.com/", "news", 2},
         {"s2", "视频", "https://video.example.com/", std::nullopt, 2},  // equal sorts keep server order
         {"s0", "搜索", "qiv://search", std::nullopt, 1}},
        {fullAd()},
    };
    EXPECT_EQ(list, expected);
}

TEST(PromotionRecords, EmptyListDecodes) {
    EXPECT_EQ(decodeList(R"({"shortcuts":[],"ads":[]})"), (PromotionsDTO{{}, {}}));
}

TEST(PromotionRecords, AdWithoutOptionalMembersDecodesWithThemAbsent) {
    const auto ad = decodeList(listWithAd(adMembers())).ads.at(0);
    EXPECT_EQ(
        ad, (PromotionAdDTO{"ad-1", "splash", std::nullopt, PromotionImageDTO{kAsset, 1200, 800}, std::nullopt,
                            PromotionLinkDTO{"url", "https://example.com/x", std::nullopt}, std::nullopt, std::nullopt,
                            PromotionFrequencyDTO{2, 60}, std::nullopt, 1, kPromotionRecordsUpdated}));
    const auto nulls = decodeList(listWithAd(
        adMembers() + R"(,"title":null,"duration_sec":null,"starts_at":null,"ends_at":null,"trigger":null)"));
    EXPECT_EQ(nulls.ads.at(0), ad);
}

TEST(PromotionRecords, RecordsJudgeNoWordOrAddress) {
    const auto ad = decodeList(listWithAd(R"("id":"a","placement":"banner","image":{"asset":"not-a-digest","width":-1,)"
                                          R"("height":0},"link":{"type":"url"},"frequency":{"daily_max":-3,)"
                                          R"("min_interval_minutes":0},"trigger":"idle","sort":0,)"
                                          R"("updated_at":"2024-03-01T08:00:00.250Z")"))
                        .ads.at(0);
    EXPECT_EQ(ad.link, (PromotionLinkDTO{"url", std::nullopt, std::nullopt})) << "a link with neither url nor route";
    EXPECT_EQ(ad.placement, "banner");
    EXPECT_EQ(ad.trigger, "idle");
    EXPECT_EQ(ad.image, (PromotionImageDTO{"not-a-digest", -1, 0}));
    EXPECT_EQ(ad.frequency.dailyMax, -3);
    const auto shortcut =
        decodeList(R"({"shortcuts":[{"id":"x","title":"","url":"ftp://old","sort":0}],"ads":[]})").shortcuts.at(0);
    EXPECT_EQ(shortcut.url, "ftp://old");
}

TEST(PromotionRecords, AnyFaultFailsTheWholeListShortcutsIncluded) {
    const std::string shortcut = R"({"id":"s","title":"t","url":"https://a.example/","sort":1})";
    const auto withShortcut = [&](const std::string& adMembersText) {
        return R"({"shortcuts":[)" + shortcut + R"(],"ads":[{)" + adMembersText + "}]}";
    };
    const std::pair<std::string, Kind> cases[] = {
        {R"({"shortcuts":[]})", Kind::keyNotFound},
        {R"({"ads":[]})", Kind::keyNotFound},
        {R"({"shortcuts":null,"ads":[]})", Kind::valueNotFound},
        {withShortcut(without(adMembers(), "frequency")), Kind::keyNotFound},
        {withShortcut(without(adMembers(), "image")), Kind::keyNotFound},
        {withShortcut(without(adMembers(), "link")), Kind::keyNotFound},
        {withShortcut(without(adMembers(), "updated_at")), Kind::keyNotFound},
        {withShortcut(without(adMembers(), "sort")), Kind::keyNotFound},
        {withShortcut(without(adMembers(), "placement")), Kind::keyNotFound},
        {withShortcut(adMembers() + R"(,"duration_sec":"5")"), Kind::typeMismatch},
        {withShortcut(adMembers() + R"(,"starts_at":"soon")"), Kind::dataCorrupted},
        {withShortcut(adMembers() + R"(,"title":1)"), Kind::typeMismatch},
        {R"({"shortcuts":[],"ads":[{"id":"a","placement":"splash","image":{"asset":"x","width":1},)"
         R"("link":{"type":"url"},"frequency":{"daily_max":1,"min_interval_minutes":0},"sort":0,"updated_at":"2024-03-01T00:00:00Z"}]})",
         Kind::keyNotFound},  // image without height
        {R"({"shortcuts":[],"ads":[{"id":"a","placement":"splash","image":{"asset":"x","width":1,"height":1},)"
         R"("link":{"url":"https://x"},"frequency":{"daily_max":1,"min_interval_minutes":0},"sort":0,"updated_at":"2024-03-01T00:00:00Z"}]})",
         Kind::keyNotFound},  // link without type
        {R"({"shortcuts":[],"ads":[{"id":"a","placement":"splash","image":{"asset":"x","width":1,"height":1},)"
         R"("link":{"type":"url"},"frequency":{"daily_max":1.5,"min_interval_minutes":0},"sort":0,"updated_at":"2024-03-01T00:00:00Z"}]})",
         Kind::typeMismatch},
        {R"({"shortcuts":[{"id":"s","title":"t","url":"https://a.example/"}],"ads":[]})", Kind::keyNotFound},
        {R"({"shortcuts":[{"id":"s","title":"t","url":null,"sort":1}],"ads":[]})", Kind::valueNotFound},
        {R"({"shortcuts":[{"id":"s","title":"t","url":"u","icon":3,"sort":1}],"ads":[]})", Kind::typeMismatch},
        // A cached promotion is not a network one: its dates are numbers.
        {listWithAd(without(adMembers(), "updated_at") + R"(,"updated_at":730972800.25)"), Kind::typeMismatch},
    };
    promotionRecordsExpectFailures<PromotionsDTO>(std::begin(cases), std::end(cases));
}

TEST(PromotionRecords, AssetDecodesAnyMediaTypeAndFailsOnAMistypedNumber) {
    EXPECT_EQ(JSONCoding::decode<PromotionAssetDTO>(
                  R"({"id":")" + kAsset +
                      R"(","content_type":"image/x-whatever","size":4,"width":1,"height":1,)"
                      R"("data":"iVBORw==","etag":"x"})",
                  true),
              (PromotionAssetDTO{kAsset, "image/x-whatever", 4, 1, 1, "iVBORw=="}));
    const std::string tail = R"(,"width":1,"height":1,"data":"")";
    const std::pair<std::string, Kind> cases[] = {
        {R"({"id":"a","content_type":"image/png","size":"4")" + tail + "}", Kind::typeMismatch},
        {R"({"id":"a","content_type":"image/png")" + tail + "}", Kind::keyNotFound},
        {R"({"id":"a","size":4)" + tail + "}", Kind::keyNotFound},
        {R"({"id":"a","content_type":"image/png","size":4,"width":1,"height":1})", Kind::keyNotFound},
        {R"({"id":"a","content_type":"image/png","size":4,"width":1,"height":1,"data":null})", Kind::valueNotFound},
    };
    promotionRecordsExpectFailures<PromotionAssetDTO>(std::begin(cases), std::end(cases));
}

TEST(PromotionRecords, CacheFormUsesFieldNamesAndNumericDatesAndReadsBackEqual) {
    const auto ad = decodeList(listWithAd(adMembers() + R"(,"duration_sec":5,"starts_at":"2024-03-01T00:00:00Z",)"
                                                        R"("trigger":"launch")"))
                        .ads.at(0);
    const std::string text = JSONCoding::encodeValue(toDomain(ad).cacheJSON());
    EXPECT_EQ(text, R"({"durationSec":5,"frequency":{"dailyMax":2,"minIntervalMinutes":60},"id":"ad-1",)"
                    R"("image":{"asset":")" +
                        kAsset +
                        R"(","height":800,"width":1200},)"
                        R"("link":{"type":"url","url":"https://example.com/x"},"placement":"splash","sort":1,)"
                        R"("startsAt":730944000.0,"trigger":"launch","updatedAt":730972800.25})");
    EXPECT_EQ(Promotion::fromCacheJSON(JSONCoding::parse(text)), toDomain(ad));

    const PromotionAdDTO before2001{"old",
                                    "splash",
                                    std::nullopt,
                                    PromotionImageDTO{kAsset, 1, 1},
                                    std::nullopt,
                                    PromotionLinkDTO{"route", std::nullopt, std::nullopt},
                                    std::nullopt,
                                    std::nullopt,
                                    PromotionFrequencyDTO{0, 0},
                                    std::nullopt,
                                    0,
                                    dateFromUnixMilliseconds(946'684'799'999)};  // 1999-12-31T23:59:59.999Z
    for (const auto& record : {toDomain(fullAd()), toDomain(before2001)}) {
        const auto json = JSONCoding::parse(JSONCoding::encodeValue(record.cacheJSON()));
        EXPECT_EQ(Promotion::fromCacheJSON(json), record) << json.dump();
    }
}

// The values carry every field as sent, in the server's order.
TEST(PromotionRecords, MappingCopiesEveryFieldInOrder) {
    const auto list = decodeList(R"({"shortcuts":[{"id":"b","title":"乙","url":"https://b.example/","sort":2},)"
                                 R"({"id":"a","title":"甲","url":"not checked","icon":"i.png","sort":1}],"ads":[{)" +
                                 adMembers() + "}]}");
    const PromotionList mapped = toDomain(list);
    ASSERT_EQ(mapped.shortcuts.size(), 2u);
    EXPECT_EQ(mapped.shortcuts[0], (PromotionShortcut{"b", "乙", "https://b.example/", std::nullopt, 2}));
    EXPECT_EQ(mapped.shortcuts[1], (PromotionShortcut{"a", "甲", "not checked", "i.png", 1}));
    ASSERT_EQ(mapped.ads.size(), 1u);
    const Promotion full = toDomain(fullAd());
    EXPECT_EQ(full, (Promotion{"ad-2", "popup", "春季特惠", PromotionImage{kAsset, 640, 480}, 8,
                               PromotionLink{"route", std::nullopt, "invite"}, kPromotionRecordsStarts,
                               kPromotionRecordsEnds, PromotionFrequency{3, 120}, "foreground", -5,
                               kPromotionRecordsUpdated}));
    EXPECT_EQ(toDomain(PromotionAssetDTO{"id", "image/png", 4, 64, 65, "AAAA"}),
              (PromotionAsset{"id", "image/png", 4, 64, 65, "AAAA"}));
}

// A common "never" and the first years survive both forms: read from the network,
// written to the cache and read back unchanged.
TEST(PromotionRecords, FarDatesRoundTripThroughTheNetworkAndCacheForms) {
    const std::pair<const char*, std::int64_t> dates[] = {
        {"9999-12-31T23:59:59.999Z", 253'402'300'799'999},
        {"0001-01-01T00:00:00Z", -62'135'596'800'000},
        {"0000-01-01T00:00:00.000Z", -62'167'219'200'000},
        {"2262-04-11T23:47:16.855Z", 9'223'372'036'855},
    };
    for (const auto& [text, ms] : dates) {
        const auto ad =
            decodeList(listWithAd(adMembers() + R"(,"ends_at":")" + text + R"(","starts_at":")" + text + "\""))
                .ads.at(0);
        ASSERT_EQ(ad.endsAt, dateFromUnixMilliseconds(ms)) << text;
        EXPECT_EQ(ad.startsAt, dateFromUnixMilliseconds(ms)) << text;
        const auto cached = JSONCoding::parse(JSONCoding::encodeValue(toDomain(ad).cacheJSON()));
        EXPECT_EQ(Promotion::fromCacheJSON(cached), toDomain(ad)) << text << " -> " << cached.dump();
    }
}

}  // namespace
}  // namespace qiv
