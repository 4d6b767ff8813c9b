#include "DataKit/API/TokenRefresher.h"

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/WhenAll.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qiv {
namespace {

using test::runTask;

struct RefresherFixture : ::testing::Test {
    std::optional<std::string> stored = std::string("old");
    TokenRefresher refresher{[this] { return stored; }};
    OneShot<bool> release{false};
    int runs = 0;

    TokenRefresher::Operation operation(bool fail = false) {
        return [this, fail]() -> QCoro::Task<void> {
            ++runs;
            co_await release;
            if (fail) throw std::runtime_error("refresh failed");
            stored = "new";
        };
    }
};

TEST_F(RefresherFixture, TenCallersShareOneRefresh) {
    std::vector<QCoro::Task<void>> callers;
    for (int i = 0; i < 10; ++i) callers.push_back(refresher.refresh("old", operation()));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(refresher.refreshCount(), 1);
    release.resolve(true);
    runTask(whenAll(std::move(callers)));
    EXPECT_EQ(stored, "new");
}

TEST_F(RefresherFixture, ReplacedTokenReturnsAtOnceWithoutRunning) {
    stored = "already-new";
    bool returned = false;
    auto callerBody = [&]() -> QCoro::Task<void> {
        co_await refresher.refresh("old", operation());
        returned = true;
    };
    auto caller = callerBody();
    EXPECT_TRUE(returned);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(refresher.refreshCount(), 0);
}

TEST_F(RefresherFixture, NoStaleTokenOrNoSessionStillRefreshes) {
    release.resolve(true);
    runTask(refresher.refresh(std::nullopt, operation()));
    EXPECT_EQ(runs, 1);
    stored.reset();
    runTask(refresher.refresh("whatever", operation()));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(refresher.refreshCount(), 2);
}

TEST_F(RefresherFixture, FailureReachesEveryWaiterAndTheNextCallStartsAgain) {
    int failures = 0;
    auto caller = [&]() -> QCoro::Task<void> {
        try {
            co_await refresher.refresh("old", operation(true));
        } catch (const std::runtime_error&) {
            ++failures;
        }
    };
    auto a = caller();
    // A joiner is not turned away even though its stale token is outdated.
    auto bBody = [&]() -> QCoro::Task<void> {
        try {
            co_await refresher.refresh("outdated", operation(true));
        } catch (const std::runtime_error&) {
            ++failures;
        }
    };
    auto b = bBody();
    release.resolve(true);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(runs, 1);
    release = OneShot<bool>(false);
    release.resolve(true);
    runTask(refresher.refresh("old", operation()));
    EXPECT_EQ(runs, 2);
}

TEST_F(RefresherFixture, CancellingTheStarterDoesNotStopTheRefresh) {
    CancelSource starter;
    bool starterCancelled = false;
    auto aBody = [&]() -> QCoro::Task<void> {
        try {
            co_await refresher.refresh("old", operation(), starter.token());
        } catch (const CancelledError&) {
            starterCancelled = true;
        }
    };
    auto a = aBody();
    bool joinerDone = false;
    auto bBody = [&]() -> QCoro::Task<void> {
        co_await refresher.refresh("old", operation());
        joinerDone = true;
    };
    auto b = bBody();
    starter.cancel();
    EXPECT_TRUE(starterCancelled);
    release.resolve(true);
    EXPECT_TRUE(joinerDone);
    EXPECT_EQ(stored, "new");
}

}  // namespace
}  // namespace qiv
