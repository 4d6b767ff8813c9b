#include "SettingsFeature/Promotions/PromotionAssetCheck.h"
#include "SettingsFeature/Promotions/PromotionRules.h"
#include "SettingsFeature/Promotions/PromotionStamps.h"

#include "CoreKit/Base64.h"
#include "CoreKit/Digest.h"
#include "CoreKit/InMemoryKeyValueStore.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <limits>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

Bytes promotionRulesTestImage(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2A, 0x6F, 0xF0));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Bytes(data.begin(), data.end());
}

// A record the check admits: a small real PNG declared 64 x 64.
PromotionAsset promotionRulesTestAsset(Bytes bytes, const std::string& type = "image/png") {
    PromotionAsset asset;
    asset.id = Digest::sha256Hex(bytes);
    asset.contentType = type;
    asset.size = std::int64_t(bytes.size());
    asset.width = 64;
    asset.height = 64;
    asset.data = Base64::encode(bytes);
    return asset;
}

Bytes promotionRulesTestPadded(std::size_t total) {
    Bytes bytes = promotionRulesTestImage(8, 12, "PNG");
    bytes.resize(total, 0);  // after the end chunk: the picture still reads
    return bytes;
}

TEST(PromotionAssetCheck, AdmitsOnlyWhatThePromotionNames) {
    const Bytes png = promotionRulesTestImage(8, 12, "PNG");
    struct Case {
        const char* name;
        std::function<void(PromotionAsset&, std::string& expected)> change;
        bool passes;
    };
    const auto resized = [](std::size_t total) {
        return [total](PromotionAsset& asset, std::string& expected) {
            asset = promotionRulesTestAsset(promotionRulesTestPadded(total));
            expected = asset.id;
        };
    };
    const auto declared = [](std::int64_t width, std::int64_t height) {
        return [width, height](PromotionAsset& asset, std::string&) {
            asset.width = width;
            asset.height = height;
        };
    };
    const auto real = [](Bytes bytes, const char* type) {
        return [bytes, type](PromotionAsset& asset, std::string& expected) {
            asset = promotionRulesTestAsset(bytes, type);
            expected = asset.id;
        };
    };
    const Case cases[] = {
        {"a real size unlike the declared one", [](auto&, auto&) {}, true},
        {"exactly 1,572,864 bytes", resized(PromotionAssetCheck::maxBytes), true},
        {"1,572,865 bytes", resized(PromotionAssetCheck::maxBytes + 1), false},
        {"a Base64 text longer than 1,572,864 bytes can yield", resized(PromotionAssetCheck::maxBytes + 3), false},
        {"size one off", [](PromotionAsset& a, std::string&) { a.size += 1; }, false},
        {"image/jpg", [](PromotionAsset& a, std::string&) { a.contentType = "image/jpg"; }, false},
        {"IMAGE/PNG", [](PromotionAsset& a, std::string&) { a.contentType = "IMAGE/PNG"; }, false},
        {"a parameter", [](PromotionAsset& a, std::string&) { a.contentType = "image/png; q=1"; }, false},
        {"PNG declared as JPEG", [](PromotionAsset& a, std::string&) { a.contentType = "image/jpeg"; }, true},
        {"upper-case id",
         [](PromotionAsset& a, std::string& expected) {
             for (char& c : a.id) c = char(std::toupper(static_cast<unsigned char>(c)));
             expected = a.id;
         },
         false},
        {"another id than the promotion's", [](PromotionAsset& a, std::string&) { a.id[0] ^= 1; }, false},
        {"64 x 64", declared(64, 64), true},
        {"4096 x 4096", declared(4096, 4096), true},
        {"width 63", declared(63, 64), false},
        {"height 63", declared(64, 63), false},
        {"width 4097", declared(4097, 64), false},
        {"height 4097", declared(64, 4097), false},
        {"negative", declared(-64, 64), false},
        {"Base64 in lines",
         [](PromotionAsset& a, std::string&) { a.data.insert(std::min<std::size_t>(40, a.data.size()), "\n"); },
         false},
        {"not a picture", real(Bytes(200, 7), "image/png"), false},
        {"a JPEG", real(promotionRulesTestImage(8, 8, "JPEG"), "image/jpeg"), true},
        {"a BMP called PNG", real(promotionRulesTestImage(8, 8, "BMP"), "image/png"), false},
        // A small file whose header names a picture too large to unpack.
        {"really 4097 px wide", real(promotionRulesTestImage(4097, 1, "PNG"), "image/png"), false},
        {"really 4096 px wide", real(promotionRulesTestImage(4096, 1, "PNG"), "image/png"), true},
    };
    for (const Case& c : cases) {
        PromotionAsset asset = promotionRulesTestAsset(png);
        std::string expected = asset.id;
        c.change(asset, expected);
        const auto checked = PromotionAssetCheck::check(asset, expected);
        EXPECT_EQ(checked.has_value(), c.passes) << c.name;
        if (checked) {
            EXPECT_FALSE(checked->image.isNull()) << c.name;
            EXPECT_EQ(Digest::sha256Hex(checked->bytes), expected) << c.name;
        }
    }
}

TEST(PromotionStamps, DayKeyCountsInUTCPlusEight) {
    const struct {
        std::int64_t unixMs;
        const char* day;
    } cases[] = {
        {1'704'151'800'000, "2024-01-02"},  // 2024-01-01T23:30:00Z
        {1'704'124'799'999, "2024-01-01"},  // 15:59:59.999Z
        {1'704'124'800'000, "2024-01-02"},  // 16:00Z
        {951'782'400'000, "2000-02-29"},    // 2000-02-29T00:00Z
    };
    for (const auto& c : cases) EXPECT_EQ(PromotionRules::dayKey(dateFromUnixMilliseconds(c.unixMs)), c.day) << c.day;
}

TEST(PromotionStamps, CapCheck) {
    const Date now = dateFromUnixMilliseconds(1'704'151'800'000);  // 23:30Z, counted on 01-02
    const std::string today = PromotionRules::dayKey(now);
    struct Case {
        const char* name;
        std::optional<PromotionStamps::Stamp> stamp;
        std::int64_t maximum;
        std::int64_t interval;
        bool allowed;
    };
    const auto stamp = [&](const char* day, std::int64_t count, auto ago) {
        return std::optional(PromotionStamps::Stamp{day, count, now - ago});
    };
    const Case cases[] = {
        {"no stamp", std::nullopt, 3, 15, true},
        {"no stamp, maximum 0", std::nullopt, 0, 15, false},
        {"no stamp, maximum -1", std::nullopt, -1, 15, false},
        {"today at the maximum", stamp("2024-01-02", 3, 24h), 3, 15, false},
        {"today below it, interval passed", stamp("2024-01-02", 2, 15min), 3, 15, true},
        {"today below it, interval not passed", stamp("2024-01-02", 2, 15min - 1s), 3, 15, false},
        {"the UTC date is another day", stamp("2024-01-01", 3, 2h), 3, 15, true},
        {"yesterday's third, 10 minutes ago", stamp("2024-01-01", 3, 10min), 3, 15, false},
        {"yesterday's third, 15 minutes ago", stamp("2024-01-01", 3, 15min), 3, 15, true},
        {"an interval too long to count", stamp("2023-01-01", 1, 24h * 365), 3,
         std::numeric_limits<std::int64_t>::max() / 2, false},
    };
    for (const Case& c : cases) {
        PromotionStamps stamps;
        if (c.stamp) {
            // Recorded once on its day, then set to the count.
            for (std::int64_t i = 0; i < c.stamp->count; ++i) stamps.record("ad", c.stamp->day, c.stamp->last);
        }
        EXPECT_EQ(stamps.allows("ad", c.maximum, c.interval, today, now), c.allowed) << c.name;
    }
}

TEST(PromotionStamps, RecordCountsPerDayAndStoresUnderTheHashedAccount) {
    const Date first = dateFromUnixMilliseconds(1'704'067'200'000);
    PromotionStamps stamps;
    stamps.record("ad-1", "2024-01-01", first);
    stamps.record("ad-1", "2024-01-01", first + 1h);
    stamps.record("placement:popup", "2024-01-01", first);
    EXPECT_EQ(stamps.stamp("ad-1"), (PromotionStamps::Stamp{"2024-01-01", 2, first + 1h}));
    stamps.record("ad-1", "2024-01-02", first + 20h);
    EXPECT_EQ(stamps.stamp("ad-1")->count, 1);

    InMemoryKeyValueStore settings;
    ASSERT_TRUE(stamps.store(settings, "u1001"));
    const std::string key = PromotionStamps::storageKey("u1001");
    EXPECT_EQ(key, "promotions." + Digest::sha256Hex(std::string("u1001")));
    EXPECT_EQ(key.size(), 11u + 64u);
    EXPECT_EQ(key.find("u1001"), std::string::npos);
    EXPECT_EQ(PromotionStamps::load(settings, "u1001"), stamps);
    EXPECT_TRUE(PromotionStamps::load(settings, "u1002").stamps().empty());

    // Unreadable bytes read as an empty record; a key that is not UTF-8 is not stored.
    settings.setBytes(key, Bytes{'{', 'x'});
    EXPECT_TRUE(PromotionStamps::load(settings, "u1001").stamps().empty());
    PromotionStamps broken;
    broken.record(std::string("ad\xff"), "2024-01-01", first);
    EXPECT_FALSE(broken.store(settings, "u1001"));
    EXPECT_EQ(settings.bytes(key), (Bytes{'{', 'x'}));
}

TEST(PromotionRules, DisplayTime) {
    const struct {
        std::optional<std::int64_t> given;
        std::int64_t seconds;
    } cases[] = {{std::nullopt, 10}, {0, 3}, {-5, 3}, {3, 3}, {5, 5}, {10, 10}, {60, 10}};
    for (const auto& c : cases) EXPECT_EQ(PromotionRules::displayTime(c.given).count(), c.seconds);
}

TEST(PromotionRules, LinksOpenOnlyPublicHttpsAddressesAndTheRouteTable) {
    const struct {
        const char* name;
        PromotionLink link;
        bool usable;
        std::optional<DesignFrame> page;
    } cases[] = {
        {"https", {"url", "https://www.qiv.example/a", std::nullopt}, true, std::nullopt},
        {"HTTPS in capitals", {"url", "HTTPS://www.qiv.example/a", std::nullopt}, true, std::nullopt},
        {"http", {"url", "http://www.qiv.example/a", std::nullopt}, false, std::nullopt},
        {"credentials", {"url", "https://u:p@www.qiv.example/", std::nullopt}, false, std::nullopt},
        {"a router", {"url", "https://192.168.1.1/admin", std::nullopt}, false, std::nullopt},
        {"this computer", {"url", "https://localhost:8443/", std::nullopt}, false, std::nullopt},
        {"a local name", {"url", "https://printer.local/", std::nullopt}, false, std::nullopt},
        {"no address", {"url", std::nullopt, "home"}, false, DesignFrame::M01},
        {"speedtest", {"route", std::nullopt, "speedtest"}, true, DesignFrame::M14},
        {"nodes", {"route", std::nullopt, "nodes"}, true, DesignFrame::M03},
        {"invite", {"route", std::nullopt, "invite"}, true, DesignFrame::M22},
        {"Home", {"route", std::nullopt, "Home"}, false, std::nullopt},
        {"vpn", {"route", std::nullopt, "vpn"}, false, std::nullopt},
        {"another type", {"page", "https://www.qiv.example/", "home"}, false, DesignFrame::M01},
    };
    for (const auto& c : cases) {
        const auto link = PromotionRules::link(c.link);
        EXPECT_EQ(link.usable, c.usable) << c.name;
        EXPECT_EQ(link.page, c.page) << c.name;
    }
}

TEST(PromotionRules, ShortcutsOrderBySortThenIdAndDropWhatDoesNotParse) {
    const std::vector<PromotionShortcut> records{
        {"b", "B", "https://b.example/", std::nullopt, 2},
        {"c", "C", "https://c.example/", std::nullopt, 1},
        {"a", "A", "https://a.example/", std::nullopt, 1},
        {"d", "D", "https://exa mple.com/", std::nullopt, 0},
        {"e", "E", "", std::nullopt, 0},
        {"f", " F ", "http://f.example/", std::nullopt, 3},
    };
    std::vector<std::string> titles;
    for (const auto& shortcut : PromotionRules::browserShortcuts(records)) titles.push_back(shortcut.title);
    // Titles as sent; the browser trims them and drops the http one.
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "C", "B", " F "}));
}

}  // namespace
}  // namespace qiv::test
