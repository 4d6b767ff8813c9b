#include "DataKit/Records/ConfigRecords.h"

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

// The configuration endpoint reads its reply with the keys as sent.
ConfigSnapshotDTO decodeSnapshot(
    const std::string& items,
    const std::string& rest = R"("refresh_interval_sec":300,"server_time":"2024-06-01T00:00:00.000Z")") {
    return JSONCoding::decode<ConfigSnapshotDTO>(R"({"etag":"v42",)" + items + "," + rest + "}", false);
}

TEST(ConfigRecords, SnapshotKeepsItemNamesAndValueShapes) {
    const auto snapshot = decodeSnapshot(
        R"("items":{"browser.home_url":"https://start.example.com/","feature.translate.enabled":true,)"
        R"("browser.tabs":{"max_count":30,"restore":null},"link.domains":["a","b"],"telemetry.sample":0.25,)"
        R"("nothing":null})");
    EXPECT_EQ(snapshot.etag, "v42");
    EXPECT_EQ(snapshot.refreshIntervalSec, 300);
    EXPECT_EQ(snapshot.serverTime, *JSONCoding::parseDate("2024-06-01T00:00:00.000Z"));
    const std::map<std::string, ConfigValue> expected{
        {"browser.home_url", ConfigValue::fromString("https://start.example.com/")},
        {"feature.translate.enabled", ConfigValue::fromBool(true)},
        {"browser.tabs",
         ConfigValue::fromObject({{"max_count", ConfigValue::fromInt(30)}, {"restore", ConfigValue()}})},
        {"link.domains", ConfigValue::fromArray({ConfigValue::fromString("a"), ConfigValue::fromString("b")})},
        {"telemetry.sample", ConfigValue::fromDouble(0.25)},
        {"nothing", ConfigValue::null()},
    };
    EXPECT_EQ(snapshot.items, expected);
}

TEST(ConfigRecords, ItemsThatAreNoObjectGiveNoItems) {
    for (const char* items :
         {R"("items":{})", R"("items":[1,2])", R"("items":"text")", R"("items":3)", R"("items":false)"}) {
        const auto snapshot = decodeSnapshot(items);
        EXPECT_TRUE(snapshot.items.empty()) << items;
        EXPECT_EQ(snapshot.refreshIntervalSec, 300) << items;
    }
    EXPECT_EQ(
        decodeSnapshot(R"("items":{})", R"("refresh_interval_sec":60,"server_time":"2024-06-01T00:00:00Z")").serverTime,
        *JSONCoding::parseDate("2024-06-01T00:00:00.000Z"))
        << "no fraction digits";
}

TEST(ConfigRecords, SnapshotFailsWhole) {
    const std::string items = R"("items":{})";
    const std::pair<std::function<ConfigSnapshotDTO()>, Kind> cases[] = {
        {[&] { return decodeSnapshot(R"("items":null)"); }, Kind::dataCorrupted},
        {[&] { return decodeSnapshot(R"("no_items":{})"); }, Kind::keyNotFound},
        {[&] { return decodeSnapshot(items, R"("refresh_interval_sec":"300","server_time":"2024-06-01T00:00:00Z")"); },
         Kind::typeMismatch},
        {[&] { return decodeSnapshot(items, R"("refresh_interval_sec":1.5,"server_time":"2024-06-01T00:00:00Z")"); },
         Kind::typeMismatch},
        {[&] { return decodeSnapshot(items, R"("refresh_interval_sec":60,"server_time":"01.06.2024")"); },
         Kind::dataCorrupted},
        {[] {
             return JSONCoding::decode<ConfigSnapshotDTO>(
                 R"({"etag":"v","items":{},"refreshIntervalSec":60,"serverTime":"2024-06-01T00:00:00Z"})", false);
         },
         Kind::keyNotFound},
    };
    for (const auto& [decode, kind] : cases) {
        try {
            decode();
            ADD_FAILURE() << "decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
        }
    }
}

TEST(ConfigRecords, HealthReadsItsThreeMembers) {
    EXPECT_EQ(JSONCoding::decode<HealthDTO>(
                  R"({"status":"ok","server_time":"2024-06-01T00:00:00.123Z","version":"2.3.1","uptime":5})", true),
              (HealthDTO{"ok", *JSONCoding::parseDate("2024-06-01T00:00:00.123Z"), "2.3.1"}));
    EXPECT_THROW(JSONCoding::decode<HealthDTO>(R"({"status":"ok","server_time":"2024-06-01T00:00:00Z"})", true),
                 JSONDecodingError);
}

}  // namespace
}  // namespace qiv
