#include "VPNKit/Health/TunnelHealthNotifier.h"

#include "CoreKit/Async/OneShot.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::spinUntil;
using Verdict = TunnelHealthVerdict;

// Each delivery records its identifier and then waits for its own release
// (or fails, when told to).
class NotifierWaitTest : public ::testing::Test {
protected:
    QCoro::Task<void> deliver(std::string identifier, TunnelHealthNotice) {
        const std::size_t index = started.size();
        started.push_back(identifier);
        if (failNext) throw std::runtime_error("stream closed");
        co_await releases.at(index);
        finished.push_back(identifier);
    }

    TunnelHealthNotifier notifier() {
        return TunnelHealthNotifier(
            true, [this](std::string id, TunnelHealthNotice notice) { return deliver(std::move(id), notice); }, clock);
    }

    // Starts the wait and lets it reach its suspension points.
    void startWait(const TunnelHealthNotifier& n, double timeout) {
        waitBody = [this, &n, timeout]() -> QCoro::Task<void> {
            co_await n.waitForPendingDelivery(timeout);
            waited = true;
        };
        waitTask.emplace(waitBody());
    }

    void settle() {
        spinUntil([] { return false; }, 20ms);
    }

    ManualClock clock;
    std::vector<std::string> started;
    std::vector<std::string> finished;
    // After what the deliveries write to: dropping a release resumes its
    // delivery, which must still find them alive.
    std::vector<OneShot<bool>> releases{OneShot<bool>(false), OneShot<bool>(false)};
    bool failNext = false;
    bool waited = false;
    std::function<QCoro::Task<void>()> waitBody;
    std::optional<QCoro::Task<void>> waitTask;
};

TEST_F(NotifierWaitTest, WithoutADeliveryReturnsAtOnce) {
    const auto n = notifier();
    n.notifyIfNeeded(Verdict::Retired);  // no notice for this verdict: nothing starts
    startWait(n, TunnelHealthNotifier::stopWaitTimeout);
    EXPECT_TRUE(waited);
    EXPECT_EQ(clock.pendingSleepers(), 0u);

    const TunnelHealthNotifier syncOnly(true, [](const std::string&, const TunnelHealthNotice&) {});
    syncOnly.notifyIfNeeded(Verdict::Invalid);
    EXPECT_NO_THROW(test::runTask(syncOnly.waitForPendingDelivery(2.0)));
}

TEST_F(NotifierWaitTest, ADeliveryThatNeverFinishesIsAwaitedUpToTheBound) {
    const auto n = notifier();
    n.notifyIfNeeded(Verdict::Invalid);
    startWait(n, TunnelHealthNotifier::stopWaitTimeout);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    EXPECT_EQ(started, (std::vector<std::string>{"com.veltrasso.tunnel.health.invalid"}));
    clock.advance(1999ms);
    settle();
    EXPECT_FALSE(waited) << "must wait for the whole bound";
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return waited; }));
    EXPECT_TRUE(finished.empty());
}

TEST_F(NotifierWaitTest, ADeliveryThatFinishesEndsTheWaitAndItsTimer) {
    const auto n = notifier();
    n.notifyIfNeeded(Verdict::Invalid);
    startWait(n, TunnelHealthNotifier::stopWaitTimeout);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    releases[0].resolve(true);
    ASSERT_TRUE(spinUntil([&] { return waited; }));
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 0; })) << "the bound's timer is not left behind";

    // Finished before the wait begins: nothing to wait for.
    waited = false;
    startWait(n, TunnelHealthNotifier::stopWaitTimeout);
    ASSERT_TRUE(spinUntil([&] { return waited; }));
}

TEST_F(NotifierWaitTest, ANegativeBoundEndsAfterASleepOfNothing) {
    const auto n = notifier();
    n.notifyIfNeeded(Verdict::Invalid);
    startWait(n, -5.0);
    ASSERT_TRUE(spinUntil([&] { return waited; })) << "no time has to pass";
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(finished.empty());
}

TEST_F(NotifierWaitTest, TheLatestDeliveryIsAwaitedAndSharedByCopies) {
    const auto n = notifier();
    n.notifyIfNeeded(Verdict::Invalid);
    ASSERT_TRUE(spinUntil([&] { return started.size() == 1; }));
    const TunnelHealthNotifier copy = n;  // as the verdict handler holds it
    copy.notifyIfNeeded(Verdict::Invalid);
    ASSERT_TRUE(spinUntil([&] { return started.size() == 2; }));
    startWait(n, TunnelHealthNotifier::stopWaitTimeout);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    releases[1].resolve(true);
    ASSERT_TRUE(spinUntil([&] { return waited; })) << "the copy's delivery is the pending one";
    EXPECT_EQ(finished.size(), 1u) << "the earlier delivery is replaced, not cancelled or awaited";
    releases[0].resolve(true);
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 2; }));
}

TEST_F(NotifierWaitTest, AFailedDeliveryIsLoggedAndEndsTheWait) {
    test::LogCapture log;
    failNext = true;
    const auto n = notifier();
    n.notifyIfNeeded(Verdict::Invalid);
    startWait(n, TunnelHealthNotifier::stopWaitTimeout);
    ASSERT_TRUE(spinUntil([&] { return waited; }));
    EXPECT_TRUE(log.contains("发送连接失效通知失败：stream closed"));
}

}  // namespace
}  // namespace qiv
