#include "CoreKit/AtomicFile.h"
#include "CoreKit/JSONCoding.h"
#include "DataKit/Stores/ConfigCache.h"
#include "TestSupport/LogCapture.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LogCapture;

const QString discarded = QStringLiteral("配置缓存损坏，已丢弃");

CachedConfig sample(std::optional<std::string> etag = "v7") {
    return CachedConfig{{{"browser.home_url", ConfigValue::fromString("https://home.example.com/")},
                         {"telemetry.flush_interval_sec", ConfigValue::fromInt(45)},
                         {"announcement.banner", ConfigValue::fromObject({{"enabled", ConfigValue::fromBool(true)},
                                                                          {"link", ConfigValue::null()}})}},
                        std::move(etag),
                        600,
                        Date(1'700'000'000'123ms)};
}

void writeRaw(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
std::string readRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

struct ConfigCacheTest : ::testing::Test {
    QTemporaryDir temp;
    fs::path folder = fs::path(temp.path().toStdString()) / "config";
    ConfigCache cache{folder};
};

TEST_F(ConfigCacheTest, SaveThenLoadGivesTheSnapshotBack) {
    EXPECT_EQ(cache.fileURL(), folder / "config-snapshot.json");
    EXPECT_FALSE(fs::exists(folder)) << "creating the cache touches nothing";
    cache.save(sample());
    EXPECT_EQ(cache.load(), sample());

    cache.save(sample(std::nullopt));
    EXPECT_EQ(cache.load(), sample(std::nullopt));
    EXPECT_EQ(readRaw(cache.fileURL()).find("\"etag\""), std::string::npos) << "no tag, no member";
}

TEST_F(ConfigCacheTest, FileFormHasSortedMembersAndKeysAsWritten) {
    cache.save(sample());
    EXPECT_EQ(readRaw(cache.fileURL()),
              R"({"etag":"v7","items":{"announcement.banner":{"enabled":true,"link":null},)"
              R"("browser.home_url":"https://home.example.com/","telemetry.flush_interval_sec":45},)"
              R"("refresh_interval_sec":600,"saved_at":"2023-11-14T22:13:20.123Z"})");
}

TEST_F(ConfigCacheTest, WrittenPrivatelyWithNoTemporaryLeftBehind) {
    cache.save(sample());
    cache.save(sample("v8"));
    EXPECT_EQ(fs::status(cache.fileURL()).permissions() & fs::perms::all, AtomicFile::privatePermissions);
    EXPECT_EQ(entriesIn(folder), 1u);
}

TEST_F(ConfigCacheTest, MissingOrUnreadableFileLoadsAsNothingSilently) {
    LogCapture log;
    EXPECT_EQ(cache.load(), std::nullopt);
    fs::create_directories(cache.fileURL());  // a folder where the file should be: unreadable as a file
    EXPECT_EQ(cache.load(), std::nullopt);
    EXPECT_TRUE(fs::exists(cache.fileURL())) << "an unreadable file is not deleted";
    EXPECT_FALSE(log.contains(discarded));
}

// What the file may hold instead of a snapshot: each is logged once, deleted,
// and the next load finds nothing without a further line.
TEST_F(ConfigCacheTest, TornOrForeignFileIsDiscarded) {
    const std::string whole = ConfigCache::encode(sample());
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"broken JSON", "{not json"},
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"empty", ""},
        {"null items", R"({"items":null,"refresh_interval_sec":1,"saved_at":"2024-01-01T00:00:00.000Z"})"},
        {"no interval", R"({"items":{},"saved_at":"2024-01-01T00:00:00.000Z"})"},
        {"fractional interval", R"({"items":{},"refresh_interval_sec":1.5,"saved_at":"2024-01-01T00:00:00.000Z"})"},
        {"bad date", R"({"items":{},"refresh_interval_sec":1,"saved_at":"yesterday"})"},
        {"numeric tag", R"({"etag":5,"items":{},"refresh_interval_sec":1,"saved_at":"2024-01-01T00:00:00.000Z"})"},
        {"not an object", "[1,2]"},
        {"oversized", std::string(ConfigCache::maxFileBytes + 1, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder);
        writeRaw(cache.fileURL(), c.bytes);
        LogCapture log;
        EXPECT_EQ(cache.load(), std::nullopt);
        EXPECT_FALSE(fs::exists(cache.fileURL()));
        EXPECT_EQ(cache.load(), std::nullopt);
        const auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.text.contains(discarded); }),
                  1);
    }
}

TEST_F(ConfigCacheTest, LenientMembers) {
    fs::create_directories(folder);
    struct Case {
        const char* name;
        std::string bytes;
        CachedConfig expected;
    };
    const Date day(1'704'067'200'000ms);
    const Case cases[] = {
        {"items as an array", R"({"items":[1],"refresh_interval_sec":5,"saved_at":"2024-01-01T00:00:00.000Z"})",
         CachedConfig{{}, std::nullopt, 5, day}},
        {"null tag", R"({"etag":null,"items":{"a":1},"refresh_interval_sec":5,"saved_at":"2024-01-01T00:00:00.000Z"})",
         CachedConfig{{{"a", ConfigValue::fromInt(1)}}, std::nullopt, 5, day}},
        {"other members", R"({"x":true,"items":{},"refresh_interval_sec":5,"saved_at":"2024-01-01T00:00:00.000Z"})",
         CachedConfig{{}, std::nullopt, 5, day}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(cache.fileURL(), c.bytes);
        EXPECT_EQ(cache.load(), c.expected);
    }
}

TEST_F(ConfigCacheTest, FailedSaveThrowsAndKeepsTheOldFile) {
    cache.save(sample());
    const std::string before = readRaw(cache.fileURL());
    CachedConfig unwritable = sample("v9");
    unwritable.items.emplace("bad", ConfigValue::fromDouble(std::numeric_limits<double>::infinity()));
    EXPECT_ANY_THROW(cache.save(unwritable)) << "an infinite number cannot be encoded";
    EXPECT_EQ(readRaw(cache.fileURL()), before);
    EXPECT_EQ(cache.load(), sample());
}

TEST_F(ConfigCacheTest, SaveCreatesMissingFoldersAndRefusesAFileInTheirPlace) {
    ConfigCache nested(folder / "a" / "b");
    nested.save(sample());
    EXPECT_EQ(nested.load(), sample());

    fs::create_directories(folder);
    writeRaw(folder / "plain", "x");
    ConfigCache blocked(folder / "plain");
    EXPECT_ANY_THROW(blocked.save(sample()));
    EXPECT_EQ(readRaw(folder / "plain"), "x");
}

TEST_F(ConfigCacheTest, ClearDeletesAndIgnoresAMissingFile) {
    cache.clear();
    cache.save(sample());
    cache.clear();
    EXPECT_FALSE(fs::exists(cache.fileURL()));
    EXPECT_EQ(cache.load(), std::nullopt);
}

}  // namespace
}  // namespace qiv
