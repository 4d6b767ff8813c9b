#include "VPNSystem/SpeedTest/KeyValueSpeedtestHistoryStore.h"

#include "CoreKit/InMemoryKeyValueStore.h"
#include "TestSupport/RunTask.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

SpeedtestHistoryEntry historyStoreTestEntry(int i) {
    return SpeedtestHistoryEntry{.at = dateFromUnixMilliseconds(1'704'067'200'000 + i * 1000),
                                 .serverName = "测速点 " + std::to_string(i),
                                 .countryCode = "JP",
                                 .downloadMbps = 80.5 + i,
                                 .uploadMbps = 20.25,
                                 .lossPercent = i,
                                 .viaVPN = i % 2 == 0};
}

std::string historyStoreTestText(const InMemoryKeyValueStore& defaults) {
    const auto bytes = defaults.bytes(KeyValueSpeedtestHistoryStore::key);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

struct KeyValueSpeedtestHistoryStoreTest : ::testing::Test {
    InMemoryKeyValueStore defaults;
    KeyValueSpeedtestHistoryStore store{defaults};

    std::vector<SpeedtestHistoryEntry> entries(int count) {
        std::vector<SpeedtestHistoryEntry> list;
        for (int i = 0; i < count; ++i) list.push_back(historyStoreTestEntry(i));
        return list;
    }
};

TEST_F(KeyValueSpeedtestHistoryStoreTest, KeepsTheFirstTenAndReadsThemBackInANewStore) {
    runTask(store.write(entries(11)));
    const auto expected = entries(10);
    EXPECT_EQ(runTask(KeyValueSpeedtestHistoryStore(defaults).read()), expected);

    // Twelve written by someone else read as the first ten.
    std::string twelve = "[";
    for (int i = 0; i < 12; ++i)
        twelve += std::string(i ? "," : "") + R"({"at":)" + std::to_string(i) + R"(,"serverName":"S)" +
                  std::to_string(i) + "\"}";
    twelve += "]";
    defaults.setBytes(KeyValueSpeedtestHistoryStore::key, Bytes(twelve.begin(), twelve.end()));
    const auto read = runTask(store.read());
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(read[0].serverName, "S0");
    // 0 seconds is the first instant of 2001.
    EXPECT_EQ(unixMilliseconds(read[0].at), 978'307'200'000);
}

TEST_F(KeyValueSpeedtestHistoryStoreTest, AnEmptyListRemovesTheHistory) {
    runTask(store.write(entries(3)));
    runTask(store.write({}));
    EXPECT_EQ(defaults.bytes(KeyValueSpeedtestHistoryStore::key), std::nullopt);
    EXPECT_TRUE(runTask(store.read()).empty());
}

TEST_F(KeyValueSpeedtestHistoryStoreTest, UnreadableHistoryReadsEmptyAndIsLeftAsItIs) {
    const char* stored[] = {
        R"([{"at":1,"serverName":"A"},{"at":2}])",
        R"([{"at":"yesterday","serverName":"A"}])",
        R"({"at":1,"serverName":"A"})",
        "not json",
    };
    for (const std::string text : stored) {
        defaults.setBytes(KeyValueSpeedtestHistoryStore::key, Bytes(text.begin(), text.end()));
        EXPECT_TRUE(runTask(store.read()).empty()) << text;
        EXPECT_EQ(historyStoreTestText(defaults), text);
    }
    // A text under the key is no history either.
    defaults.setString(KeyValueSpeedtestHistoryStore::key, "[]");
    EXPECT_TRUE(runTask(store.read()).empty());
}

TEST_F(KeyValueSpeedtestHistoryStoreTest, AFigureThatIsNoNumberLeavesOutItsEntryOnly) {
    runTask(store.write(entries(3)));
    const std::string before = historyStoreTestText(defaults);
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto withBad = entries(3);
        SpeedtestHistoryEntry newest = historyStoreTestEntry(9);
        newest.uploadMbps = bad;
        withBad.insert(withBad.begin(), newest);
        runTask(store.write(withBad));
        EXPECT_EQ(runTask(store.read()), entries(3));
        EXPECT_EQ(historyStoreTestText(defaults).find("null"), std::string::npos);

        // Nothing writable at all: what was stored stays.
        runTask(store.write({newest}));
        EXPECT_EQ(historyStoreTestText(defaults), before);
    }
}

}  // namespace
}  // namespace qiv::test
