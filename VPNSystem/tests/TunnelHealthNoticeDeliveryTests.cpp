#include "VPNSystem/Notifications/TunnelHealthNoticeDelivery.h"

#include "NotificationTestBus.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::FakeNotificationServer;
using test::ManualClock;
using test::PrivateBus;
using test::runTask;
using test::spinUntil;

class HealthNoticeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty());
        poster.setOnOpenNotification([this](const std::string& identifier) { opened.push_back(identifier); });
        poster.activate();
    }

    // Lets a delivery that posts nothing finish its bus calls.
    static void settle() {
        spinUntil([] { return false; }, 50ms);
    }

    PrivateBus bus;
    FakeNotificationServer server{bus};
    ManualClock clock;
    std::vector<std::string> opened;
    UserNotificationPoster poster{[] {}, clock, UserNotificationPoster::Options{.busAddress = bus.address()}};
    TunnelHealthNotifier notifier{true, healthNoticeDelivery(poster), clock};
};

TEST_F(HealthNoticeTest, AnInvalidCredentialIsShownAndOpensUnderItsIdentifier) {
    ASSERT_TRUE(server.start());
    notifier.notifyIfNeeded(TunnelHealthVerdict::Retired);
    notifier.notifyIfNeeded(TunnelHealthVerdict::Unreachable);
    notifier.notifyIfNeeded(TunnelHealthVerdict::Invalid);
    ASSERT_TRUE(spinUntil([&] { return server.notified.size() == 1; }, 5s));
    runTask(notifier.waitForPendingDelivery(TunnelHealthNotifier::stopWaitTimeout));
    const auto shown = server.notified[0];
    EXPECT_EQ(shown.summary, QStringLiteral("连接已失效，请打开 App"));
    EXPECT_EQ(shown.body, QStringLiteral("当前连接无法访问网络，已为你断开。请重新连接。"));

    ASSERT_TRUE(server.click(shown.id));
    ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }, 5s));
    EXPECT_EQ(opened, std::vector<std::string>{"com.veltrasso.tunnel.health.invalid"});

    notifier.notifyIfNeeded(TunnelHealthVerdict::Invalid);
    ASSERT_TRUE(spinUntil([&] { return server.notified.size() == 2; }, 5s));
    EXPECT_EQ(server.notified[1].replacesId, shown.id) << "a second verdict replaces the first notice";
}

TEST_F(HealthNoticeTest, WithoutAServerTheNoticeIsDroppedQuietly) {
    test::LogCapture log;
    notifier.notifyIfNeeded(TunnelHealthVerdict::Invalid);
    settle();
    runTask(notifier.waitForPendingDelivery(TunnelHealthNotifier::stopWaitTimeout));
    EXPECT_TRUE(server.notified.empty());
    EXPECT_FALSE(log.contains(QStringLiteral("发送连接失效通知失败"))) << log.joined().toStdString();
}

TEST_F(HealthNoticeTest, ARefusedNoticeIsLoggedByTheNotifier) {
    ASSERT_TRUE(server.start());
    server.refuse = true;
    test::LogCapture log;
    notifier.notifyIfNeeded(TunnelHealthVerdict::Invalid);
    ASSERT_TRUE(spinUntil([&] { return log.contains(QStringLiteral("发送连接失效通知失败")); }, 5s));
    EXPECT_TRUE(log.contains(QStringLiteral("通知服务未接受通知")));
}

TEST_F(HealthNoticeTest, APosterGoneMeanwhileDropsTheNotice) {
    ASSERT_TRUE(server.start());
    auto gone = std::make_unique<UserNotificationPoster>([] {}, clock,
                                                         UserNotificationPoster::Options{.busAddress = bus.address()});
    const auto delivery = healthNoticeDelivery(*gone);
    gone.reset();
    runTask(delivery("com.veltrasso.tunnel.health.invalid", TunnelHealthNotice{"标题", "正文"}));
    settle();
    EXPECT_TRUE(server.notified.empty());
}

TEST_F(HealthNoticeTest, APosterGoneWhileAskingTheBusDropsTheNotice) {
    ASSERT_TRUE(server.start());
    auto gone = std::make_unique<UserNotificationPoster>([] {}, clock,
                                                         UserNotificationPoster::Options{.busAddress = bus.address()});
    const auto delivery = healthNoticeDelivery(*gone);
    bool finished = false;
    auto body = [&]() -> QCoro::Task<void> {
        co_await delivery("com.veltrasso.tunnel.health.invalid", TunnelHealthNotice{"标题", "正文"});
        finished = true;
    };
    auto task = body();
    ASSERT_FALSE(finished) << "the question to the bus must still be out";
    gone.reset();
    ASSERT_TRUE(spinUntil([&] { return finished; }, 5s));
    settle();
    EXPECT_TRUE(server.notified.empty());
}

}  // namespace
}  // namespace qiv
