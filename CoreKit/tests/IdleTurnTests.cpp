#include "CoreKit/Async/IdleTurn.h"

#include "TestSupport/Patience.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qiv {
namespace {

// Runs the loop until `done` or the patience runs out.
void runLoopUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    check.start(1);
    QTimer::singleShot(test::patienceMs, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(IdleTurn, RunsOnceOnATurnOfItsOwnAfterWhatWasAlreadyWaiting) {
    QObject context;
    std::vector<std::string> order;
    // Work queued before the ask, and a chain of it that the ask's own turn queues.
    QTimer::singleShot(0, &context, [&] { order.push_back("queued"); });
    QMetaObject::invokeMethod(&context, [&] { order.push_back("posted"); }, Qt::QueuedConnection);
    runWhenIdle(context, [&] { order.push_back("idle"); });
    order.push_back("asked");
    runLoopUntil([&] { return order.size() >= 4; });
    // Once more round the loop: it must not run again.
    runLoopUntil([&] { return true; });
    ASSERT_EQ(order.size(), 4u) << "ran " << order.size() << " things";
    EXPECT_EQ(order.front(), "asked") << "never on the caller's turn";
    EXPECT_EQ(order.back(), "idle");
    EXPECT_EQ(std::count(order.begin(), order.end(), "idle"), 1);
}

TEST(IdleTurn, NothingRunsOnceTheContextIsGone) {
    bool ran = false;
    auto context = std::make_unique<QObject>();
    runWhenIdle(*context, [&] { ran = true; });
    context.reset();
    QObject witness;
    bool turned = false;
    runWhenIdle(witness, [&] { turned = true; });
    runLoopUntil([&] { return turned; });
    EXPECT_TRUE(turned);
    EXPECT_FALSE(ran);
}

TEST(IdleTurn, AContextGoneBetweenTheWaitAndItsTurnRunsNothing) {
    bool ran = false;
    auto context = std::make_unique<QObject>();
    // Taken away on a turn queued at the same wait as the idle work, before it.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    bool queued = false;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &*context, [&] {
        if (std::exchange(queued, true)) return;
        QTimer::singleShot(0, [&] { context.reset(); });
    });
    runWhenIdle(*context, [&] { ran = true; });
    QObject witness;
    bool turned = false;
    QTimer::singleShot(20, &witness, [&] { turned = true; });
    runLoopUntil([&] { return turned; });
    EXPECT_TRUE(queued);
    EXPECT_EQ(context, nullptr);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qiv
