#include "SettingsFeature/Promotions/PromotionCache.h"

#include "CoreKit/Digest.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include <sys/stat.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

const Date promotionCacheTestNow = dateFromUnixMilliseconds(1'704'067'200'000);

CachedPromotion promotionCacheTestRecord(const std::string& uid, Date savedAt = promotionCacheTestNow) {
    CachedPromotion record;
    record.bytes = Bytes(300, 9);
    record.ad.id = "ad-splash";
    record.ad.placement = "splash";
    record.ad.title = "回国线路";
    record.ad.image = {Digest::sha256Hex(record.bytes), 64, 4096};
    record.ad.link = {"route", std::nullopt, "home"};
    record.ad.frequency = {2, 60};
    record.ad.updatedAt = savedAt - 24h;
    record.savedAt = savedAt;
    record.audience = {uid};
    return record;
}

mode_t promotionCacheTestMode(const std::filesystem::path& path) {
    struct stat attributes {};
    ::stat(path.c_str(), &attributes);
    return attributes.st_mode & 0777;
}

struct PromotionCacheTest : ::testing::Test {
    TemporaryFolder folder;
    PromotionCache cache{folder.path() / "Browser" / "promotions"};
    PromotionAudienceProof a{"u-a"};
};

TEST_F(PromotionCacheTest, WritesOneOwnerOnlyFilePerAccountUnderItsHashedId) {
    cache.save(promotionCacheTestRecord("u-a"), "u-a");
    const auto file = cache.directory / (Digest::sha256Hex(std::string("u-a")) + ".json");
    EXPECT_EQ(cache.location("u-a"), file);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Both folders the write made are the owner's alone, the file too.
    EXPECT_EQ(promotionCacheTestMode(cache.directory), 0700u);
    EXPECT_EQ(promotionCacheTestMode(cache.directory.parent_path()), 0700u);
    EXPECT_EQ(promotionCacheTestMode(file), 0600u);
    EXPECT_EQ(cache.read("u-a", a, promotionCacheTestNow), promotionCacheTestRecord("u-a"));

    // Another account reads nothing of it, and its own save leaves it alone.
    EXPECT_FALSE(cache.read("u-b", {"u-b"}, promotionCacheTestNow));
    cache.save(promotionCacheTestRecord("u-b"), "u-b");
    cache.save(std::nullopt, "u-b");
    cache.save(std::nullopt, "u-c");  // nothing there: nothing happens
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(cache.location("u-b")));
}

TEST_F(PromotionCacheTest, ReadsARecordOnlyWhileItIsFit) {
    struct Case {
        const char* name;
        std::function<void(CachedPromotion&)> change;
        Date now;
        bool returned;
    };
    const Date now = promotionCacheTestNow;
    const Case cases[] = {
        {"a day old", [](CachedPromotion&) {}, now + 86'400s, true},
        {"a day and a second", [](CachedPromotion&) {}, now + 86'401s, false},
        {"saved a second ahead", [](CachedPromotion&) {}, now - 1s, false},
        {"a pop-up", [](CachedPromotion& r) { r.ad.placement = "popup"; }, now, false},
        {"another audience", [](CachedPromotion& r) { r.audience = {"u-b"}; }, now, false},
        {"upper-case digest",
         [](CachedPromotion& r) {
             for (char& c : r.ad.image.asset) c = char(std::toupper(static_cast<unsigned char>(c)));
         },
         now, false},
        {"64 x 4096", [](CachedPromotion&) {}, now, true},
        {"63 wide", [](CachedPromotion& r) { r.ad.image.width = 63; }, now, false},
        {"4097 high", [](CachedPromotion& r) { r.ad.image.height = 4097; }, now, false},
        {"starts now", [](CachedPromotion& r) { r.ad.startsAt = promotionCacheTestNow; }, now, true},
        {"ends now", [](CachedPromotion& r) { r.ad.endsAt = promotionCacheTestNow; }, now, false},
        {"ends later", [](CachedPromotion& r) { r.ad.endsAt = promotionCacheTestNow + 1s; }, now, true},
        {"1,572,865 bytes",
         [](CachedPromotion& r) {
             r.bytes.assign(1'572'865, 1);
             r.ad.image.asset = Digest::sha256Hex(r.bytes);
         },
         now, false},
    };
    for (const Case& c : cases) {
        CachedPromotion record = promotionCacheTestRecord("u-a");
        c.change(record);
        cache.save(record, "u-a");
        EXPECT_EQ(cache.read("u-a", a, c.now).has_value(), c.returned) << c.name;
        // A refused record stays where it is.
        EXPECT_TRUE(std::filesystem::exists(cache.location("u-a"))) << c.name;
    }
}

TEST_F(PromotionCacheTest, AnOversizedOrBrokenFileReadsAsNothingAndStays) {
    const std::string text = PromotionCache::encode(promotionCacheTestRecord("u-a"));
    const auto write = [&](std::string bytes) {
        std::filesystem::create_directories(cache.directory);
        std::ofstream(cache.location("u-a"), std::ios::binary) << bytes;
    };
    // Trailing white space keeps the JSON whole: only the size decides.
    write(text + std::string(PromotionCache::maxFileBytes - text.size(), ' '));
    EXPECT_TRUE(cache.read("u-a", a, promotionCacheTestNow));
    write(text + std::string(PromotionCache::maxFileBytes + 1 - text.size(), ' '));
    EXPECT_FALSE(cache.read("u-a", a, promotionCacheTestNow));
    write(text.substr(0, text.size() - 2));
    EXPECT_FALSE(cache.read("u-a", a, promotionCacheTestNow));
    EXPECT_TRUE(std::filesystem::exists(cache.location("u-a")));
    // Every key is needed.
    auto json = nlohmann::json::parse(text);
    json.erase("savedAt");
    write(json.dump());
    EXPECT_FALSE(cache.read("u-a", a, promotionCacheTestNow));
}

}  // namespace
}  // namespace qiv::test
