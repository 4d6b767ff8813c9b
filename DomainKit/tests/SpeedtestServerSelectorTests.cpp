#include "DomainKit/SpeedTest/SpeedtestServerSelector.h"

#include "SpeedtestFakes.h"
#include "VPNFakes.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;

struct SpeedtestSelectorFixture : ::testing::Test {
    ManualClock clock;
    std::shared_ptr<ScriptedSpeedtestPinger> pinger = std::make_shared<ScriptedSpeedtestPinger>(clock);
    SpeedtestServerSelector selector{pinger};

    std::vector<SpeedtestServer> servers(const std::vector<std::pair<std::string, std::optional<Nanoseconds>>>& rtts) {
        std::vector<SpeedtestServer> list;
        for (const auto& [id, rtt] : rtts) {
            pinger->roundTrips[id] = rtt;
            list.push_back(speedtestServer(id));
        }
        return list;
    }
};

TEST_F(SpeedtestSelectorFixture, PingsTheFirstThreeSideBySideAndTakesTheQuickest) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::optional<Nanoseconds>>> rtts;
        std::optional<std::string> chosen;
        Nanoseconds lasts;  // the slowest candidate's ping
    };
    const Case cases[] = {
        // The fourth and fifth would be quicker but are not candidates.
        {"five", {{"a", 300ms}, {"b", 200ms}, {"c", 100ms}, {"d", 10ms}, {"e", 1ms}}, "c", 300ms},
        {"tie to the smaller id", {{"b", 80ms}, {"c", 40ms}, {"a", 40ms}}, "a", 80ms},
        {"tie kept by the smaller id", {{"a", 40ms}, {"c", 40ms}}, "a", 40ms},
        {"silent ones skipped", {{"x", std::nullopt}, {"y", 200ms}, {"z", std::nullopt}}, "y", 3s},
        {"one server", {{"solo", 2900ms}}, "solo", 2900ms},
        {"none answers", {{"p", std::nullopt}, {"q", std::nullopt}}, std::nullopt, 3s},
    };
    for (const Case& c : cases) {
        pinger->pinged.clear();
        pinger->mostAtOnce = 0;
        auto started = start(selector.select(servers(c.rtts)));
        clock.advance(c.lasts - 1ns);
        // Every ping is awaited, however early the quickest answered.
        EXPECT_FALSE(started->done) << c.name;
        clock.advance(1ns);
        ASSERT_TRUE(started->done) << c.name;
        ASSERT_FALSE(started->error) << c.name;
        ASSERT_TRUE(started->value) << c.name;
        const std::optional<SpeedtestServer>& chosen = *started->value;
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.chosen) << c.name;
        const std::size_t candidates = std::min<std::size_t>(c.rtts.size(), 3);
        EXPECT_EQ(pinger->pinged.size(), candidates) << c.name;
        EXPECT_EQ(pinger->mostAtOnce, static_cast<int>(candidates)) << c.name;
        for (std::size_t index = 0; index < candidates; ++index)
            EXPECT_EQ(pinger->pinged[index], c.rtts[index].first) << c.name;
    }
}

TEST_F(SpeedtestSelectorFixture, EmptyListPingsNothing) {
    auto started = start(selector.select({}));
    ASSERT_TRUE(started->done);
    EXPECT_EQ(*started->value, std::nullopt);
    EXPECT_TRUE(pinger->pinged.empty());
}

TEST_F(SpeedtestSelectorFixture, CancellingEndsTheSelectionOnlyAfterEveryPing) {
    const auto list = servers({{"a", 100ms}, {"b", 2s}});
    CancelSource early;
    early.cancel();
    auto refused = start(selector.select(list, early.token()));
    ASSERT_TRUE(refused->done);
    ASSERT_TRUE(refused->error);
    EXPECT_THROW(std::rethrow_exception(refused->error), CancelledError);
    EXPECT_TRUE(pinger->pinged.empty());

    CancelSource cancel;
    auto started = start(selector.select(list, cancel.token()));
    clock.advance(100ms);  // a has answered
    EXPECT_FALSE(started->done);
    cancel.cancel();
    ASSERT_TRUE(started->done);
    // The quicker answer is not chosen: the selection is cancelled as a whole.
    ASSERT_TRUE(started->error);
    EXPECT_THROW(std::rethrow_exception(started->error), CancelledError);
    EXPECT_EQ(pinger->active, 0);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

}  // namespace
}  // namespace qiv
