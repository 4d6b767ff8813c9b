#include "DomainKit/SpeedTest/InMemorySpeedtestHistoryStore.h"
#include "DomainKit/SpeedTest/SpeedtestHistoryEntry.h"

#include "CoreKit/JSONCoding.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qiv {

// Readable failure messages (found by argument-dependent lookup).
void PrintTo(const SpeedtestHistoryEntry& entry, std::ostream* os) {
    *os << JSONCoding::encode(entry, false);
}

namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::runTask;

TEST(SpeedtestHistory, EntryJSONRoundTripLeavesAbsentMembersOut) {
    ManualClock clock;  // 2024-01-01T00:00:00Z: 725,760,000 s after 2001-01-01
    clock.advance(1500ms);
    const SpeedtestHistoryEntry full{
        .at = clock.now(),
        .serverName = "东京 1",
        .countryCode = "JP",
        .downloadMbps = 85.25,
        .uploadMbps = 12.0,
        .lossPercent = 3,
        .viaVPN = false,
    };
    const SpeedtestHistoryEntry bare{.at = clock.now(), .serverName = "A"};
    // The member names are the same whatever key mode the surrounding coder uses.
    for (const bool snakeCaseKeys : {false, true}) {
        EXPECT_EQ(JSONCoding::encode(full, snakeCaseKeys),
                  R"({"at":725760001.5,"countryCode":"JP","downloadMbps":85.25,"lossPercent":3,)"
                  R"("serverName":"东京 1","uploadMbps":12.0,"viaVPN":false})");
        EXPECT_EQ(JSONCoding::encode(bare, snakeCaseKeys), R"({"at":725760001.5,"serverName":"A"})");
        const std::vector<SpeedtestHistoryEntry> list{full, bare};
        EXPECT_EQ(JSONCoding::decode<std::vector<SpeedtestHistoryEntry>>(JSONCoding::encode(list, snakeCaseKeys),
                                                                         snakeCaseKeys),
                  list);
    }
}

TEST(SpeedtestHistory, EntryReadingTakesNullsAsAbsentAndRefusesBadMembers) {
    const auto decoded = JSONCoding::decode<SpeedtestHistoryEntry>(
        R"({"at":725760000.25,"serverName":"A","countryCode":null,"downloadMbps":null,"uploadMbps":7,)"
        R"("lossPercent":null,"viaVPN":null,"extra":{"x":1}})",
        false);
    EXPECT_EQ(decoded, (SpeedtestHistoryEntry{
                           .at = dateFromUnixMilliseconds(1'704'067'200'250), .serverName = "A", .uploadMbps = 7.0}));
    const char* bad[] = {
        R"({"at":725760000})",
        R"({"serverName":"A"})",
        R"({"at":null,"serverName":"A"})",
        R"({"at":"2024-01-01T00:00:00.000Z","serverName":"A"})",
        R"({"at":725760000,"serverName":5})",
        R"({"at":725760000,"serverName":"A","downloadMbps":"fast"})",
        R"({"at":725760000,"serverName":"A","lossPercent":12.5})",
        R"({"at":725760000,"serverName":"A","viaVPN":"yes"})",
        R"({"at":725760000,"serverName":"A","countryCode":81})",
        R"({"at":1e300,"serverName":"A"})",
        R"(["A"])",
    };
    for (const char* text : bad) {
        EXPECT_THROW((void)JSONCoding::decode<SpeedtestHistoryEntry>(text, false), JSONDecodingError) << text;
    }
}

TEST(SpeedtestHistory, IdIsShortestSecondsSince1970WithAFractionAndTheServerName) {
    struct Case {
        std::int64_t unixMilliseconds;
        const char* serverName;
        const char* id;
    };
    const Case cases[] = {
        {1'000'500, "A", "1000.5:A"},
        {1'000'000, "A", "1000.0:A"},
        {0, "A", "0.0:A"},
        {1, "B", "0.001:B"},
        {-1'500, "A", "-1.5:A"},
        {1'704'067'200'123, "东京 1", "1704067200.123:东京 1"},
        {1'704'067'200'100, "a:b", "1704067200.1:a:b"},
    };
    for (const Case& c : cases) {
        const SpeedtestHistoryEntry entry{.at = dateFromUnixMilliseconds(c.unixMilliseconds),
                                          .serverName = c.serverName};
        EXPECT_EQ(entry.id(), c.id);
    }
}

TEST(SpeedtestHistory, EntriesEqualOnlyInEveryMember) {
    ManualClock clock;
    const SpeedtestHistoryEntry entry{.at = clock.now(), .serverName = "A", .viaVPN = true};
    SpeedtestHistoryEntry unknownRoute = entry;
    unknownRoute.viaVPN.reset();
    EXPECT_NE(entry, unknownRoute);
    EXPECT_EQ(entry.id(), unknownRoute.id());
    SpeedtestHistoryEntry zeroLoss = entry;
    zeroLoss.lossPercent = 0;
    EXPECT_NE(entry, zeroLoss);
    EXPECT_EQ(entry, (SpeedtestHistoryEntry{.at = clock.now(), .serverName = "A", .viaVPN = true}));
}

TEST(SpeedtestHistory, InMemoryStoreKeepsWhatItIsGivenWithoutLimit) {
    ManualClock clock;
    std::vector<SpeedtestHistoryEntry> eleven;
    for (int index = 0; index < 11; ++index) {
        eleven.push_back({.at = clock.now(), .serverName = "S" + std::to_string(index)});
        clock.advance(1min);
    }
    InMemorySpeedtestHistoryStore store(eleven);
    EXPECT_EQ(runTask(store.read()), eleven);
    EXPECT_EQ(store.stored(), eleven);

    const std::vector<SpeedtestHistoryEntry> one{{.at = clock.now(), .serverName = "new", .downloadMbps = 1.0}};
    runTask(store.write(one));
    EXPECT_EQ(runTask(store.read()), one);
    runTask(store.write({}));
    EXPECT_TRUE(runTask(store.read()).empty());
    EXPECT_TRUE(InMemorySpeedtestHistoryStore().stored().empty());
}

}  // namespace
}  // namespace qiv
