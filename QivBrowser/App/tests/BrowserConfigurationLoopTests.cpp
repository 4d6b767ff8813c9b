#include "QivBrowser/App/Services/BrowserConfigurationLoop.h"

#include "CoreKit/Async/OneShot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

struct BrowserConfigurationLoopRig {
    ManualClock clock;
    AppConfig held = AppConfig::defaults();
    int reads = 0;
    // When set, a read waits for it.
    std::optional<OneShot<bool>> gate;
    std::vector<AppConfig> applied;
    std::unique_ptr<BrowserConfigurationLoop> loop = std::make_unique<BrowserConfigurationLoop>(
        [this]() -> QCoro::Task<AppConfig> {
            ++reads;
            if (gate) co_await *gate;
            // A copy: the coroutine's return moves from what it is given.
            AppConfig copy = held;
            co_return copy;
        },
        [this](const AppConfig& config) { applied.push_back(config); }, clock);

    static void settle() {
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    }
    void pass(Nanoseconds span) {
        clock.advance(span);
        settle();
    }
};

AppConfig browserConfigurationLoopConfig(const char* home) {
    return AppConfig::resolved({{AppConfig::Key::browserHomeURL, ConfigValue::fromString(home)}}, std::nullopt, 300);
}

TEST(BrowserConfigurationLoop, AppliesTheHeldConfigurationEverySecond) {
    BrowserConfigurationLoopRig rig;
    rig.loop->start();
    rig.loop->start();
    EXPECT_TRUE(rig.applied.empty());  // not before the next turn
    rig.settle();
    ASSERT_EQ(rig.applied.size(), 1u);
    EXPECT_EQ(rig.clock.pendingSleepers(), 1u);  // one loop for two starts

    rig.pass(999ms);
    EXPECT_EQ(rig.applied.size(), 1u);
    rig.held = browserConfigurationLoopConfig("https://home.example/");
    rig.pass(1ms);
    ASSERT_EQ(rig.applied.size(), 2u);
    EXPECT_EQ(rig.applied[1].browserHomeURL().toString().toStdString(), "https://home.example/");
    // Unchanged, it is applied again.
    rig.pass(1s);
    ASSERT_EQ(rig.applied.size(), 3u);
    EXPECT_EQ(rig.applied[2].browserHomeURL().toString().toStdString(), "https://home.example/");

    runTask(rig.loop->stop());
    EXPECT_EQ(rig.clock.pendingSleepers(), 0u);
    rig.pass(5s);
    EXPECT_EQ(rig.applied.size(), 3u);
    EXPECT_EQ(rig.reads, 3);
}

TEST(BrowserConfigurationLoop, EndsWithItsOwner) {
    BrowserConfigurationLoopRig rig;
    rig.loop->start();
    rig.settle();
    rig.gate.emplace(false);
    rig.pass(1s);
    EXPECT_EQ(rig.reads, 2);
    // Gone while the read is out: its answer is applied nowhere.
    rig.loop.reset();
    rig.gate->resolve(true);
    rig.pass(5s);
    EXPECT_EQ(rig.applied.size(), 1u);
    EXPECT_EQ(rig.clock.pendingSleepers(), 0u);
}

TEST(BrowserConfigurationLoop, GoneBeforeItsFirstTurnReadsNothing) {
    BrowserConfigurationLoopRig rig;
    rig.loop->start();
    rig.loop.reset();
    rig.settle();
    EXPECT_EQ(rig.reads, 0);
}

}  // namespace
}  // namespace qiv::test
