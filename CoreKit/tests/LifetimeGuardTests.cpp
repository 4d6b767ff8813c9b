#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/OneShot.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace qiv {
namespace {

TEST(LifetimeGuard, WatchFollowsTheGuardUntilItEndsOrGoes) {
    LifetimeGuard::Watch none;
    EXPECT_FALSE(none) << "a default watch watches nothing";

    auto guard = std::make_unique<LifetimeGuard>();
    const auto first = guard->watch();
    auto copy = first;
    EXPECT_TRUE(first);
    EXPECT_TRUE(copy);
    guard.reset();
    EXPECT_FALSE(first);
    EXPECT_FALSE(copy) << "every copy sees the end";

    LifetimeGuard ended;
    const auto early = ended.watch();
    ended.end();
    EXPECT_FALSE(early);
    EXPECT_FALSE(ended.alive());
    EXPECT_FALSE(ended.watch()) << "a watch taken after the end is never alive";
}

// The owner's idiom: a coroutine suspended while its owner is destroyed sees
// that on resumption and leaves the owner's members alone.
struct Owner {
    int touched = 0;
    LifetimeGuard lifetime;

    QCoro::Task<void> work(OneShot<int> reply, std::optional<bool>& sawAlive) {
        const auto alive = lifetime.watch();
        const int value = co_await reply;
        sawAlive = alive.alive();
        if (!alive) co_return;
        touched += value;
    }
};

TEST(LifetimeGuard, SuspendedCoroutineSeesItsOwnerGone) {
    {
        Owner owner;
        OneShot<int> reply(0);
        std::optional<bool> sawAlive;
        auto task = owner.work(reply, sawAlive);
        EXPECT_FALSE(sawAlive) << "suspended until the reply";
        reply.resolve(3);
        EXPECT_EQ(sawAlive, true);
        EXPECT_EQ(owner.touched, 3);
    }
    {
        auto owner = std::make_unique<Owner>();
        OneShot<int> reply(0);
        std::optional<bool> sawAlive;
        auto task = owner->work(reply, sawAlive);
        owner.reset();
        reply.resolve(3);
        EXPECT_EQ(sawAlive, false) << "resumed after the owner went; it must not touch it";
    }
}

TEST(LifetimeGuard, WatchIsReadableFromAnotherThread) {
    LifetimeGuard guard;
    const auto watch = guard.watch();
    bool seen = false;
    std::thread([&] { seen = watch.alive(); }).join();
    EXPECT_TRUE(seen);
    guard.end();
    std::thread([&] { seen = watch.alive(); }).join();
    EXPECT_FALSE(seen);
}

}  // namespace
}  // namespace qiv
