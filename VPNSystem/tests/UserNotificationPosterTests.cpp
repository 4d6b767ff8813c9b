#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include "NotificationTestBus.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::FakeNotificationServer;
using test::ManualClock;
using test::PrivateBus;
using test::runTask;
using test::spinUntil;

const VPNNotificationContent connected{"vpn.connected", "已连接", "VPN 已连接到 东京 03"};
const VPNNotificationContent disconnected{"vpn.disconnected", "已断开", "VPN 已断开"};

class PosterTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "the test's bus daemon did not start";
        ASSERT_TRUE(server.start());
    }

    std::unique_ptr<UserNotificationPoster> makePoster() {
        UserNotificationPoster::Options options;
        options.busAddress = bus.address();
        return std::make_unique<UserNotificationPoster>([this] { ++opened; }, clock, options);
    }

    // Lets bus messages that need no answer arrive; nothing here is timed by it.
    static void settle() {
        spinUntil([] { return false; }, 50ms);
    }

    std::uint32_t idOf(std::size_t notification) const { return server.notified.at(notification).id; }

    PrivateBus bus;
    FakeNotificationServer server{bus};
    ManualClock clock;
    int opened = 0;
    std::unique_ptr<UserNotificationPoster> poster = makePoster();
};

TEST_F(PosterTest, PostsTitleAndBodyWithTheDefaultActionAndTheDesktopEntry) {
    runTask(poster->post(connected));
    ASSERT_EQ(server.notified.size(), 1u);
    const auto& n = server.notified[0];
    EXPECT_EQ(n.appName, QStringLiteral("Qiv 浏览器"));
    EXPECT_EQ(n.replacesId, 0u);
    EXPECT_EQ(n.summary, QStringLiteral("已连接"));
    EXPECT_EQ(n.body, QStringLiteral("VPN 已连接到 东京 03"));
    ASSERT_GE(n.actions.size(), 2);
    EXPECT_EQ(n.actions[0], QStringLiteral("default")) << "a click on the notification itself";
    EXPECT_EQ(n.actions.size() % 2, 0) << "actions come as key and label pairs";
    EXPECT_EQ(n.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("qiv-browser"));
    EXPECT_EQ(n.hints.value(QStringLiteral("suppress-sound")).toBool(), true);
    EXPECT_FALSE(n.hints.contains(QStringLiteral("transient"))) << "kept in the server's list";
    EXPECT_EQ(n.timeout, -1);
}

TEST_F(PosterTest, PostingUnderTheSameIdentifierReplacesByTheServersId) {
    runTask(poster->post(connected));
    runTask(poster->post(disconnected));
    runTask(poster->post({"vpn.connected", "已连接", "VPN 已连接到 新加坡"}));
    ASSERT_EQ(server.notified.size(), 3u);
    EXPECT_EQ(server.notified[1].replacesId, 0u) << "another identifier is another notification";
    EXPECT_EQ(server.notified[2].replacesId, idOf(0));
    EXPECT_EQ(server.shown.size(), 2u);
}

TEST_F(PosterTest, ConcurrentPostsUnderOneIdentifierStillReplace) {
    auto first = poster->post(connected);
    auto second = poster->post({"vpn.connected", "已连接", "第二次"});
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_EQ(server.notified.size(), 2u);
    EXPECT_EQ(server.notified[1].replacesId, idOf(0)) << "the second waits for the first's id";
    EXPECT_EQ(server.shown.size(), 1u);
}

TEST_F(PosterTest, ANotificationTheUserClosedIsPostedAfreshNotReplaced) {
    runTask(poster->post(connected));
    ASSERT_TRUE(server.closeByUser(idOf(0)));
    server.shown.erase(idOf(0));
    settle();
    runTask(poster->post(connected));
    ASSERT_EQ(server.notified.size(), 2u);
    EXPECT_EQ(server.notified[1].replacesId, 0u);
}

// A restarted server numbers its notifications afresh: an id we knew may now
// be another program's notification.
TEST_F(PosterTest, AfterTheServerRestartsOldIdsAreNeitherReplacedNorTakenAsClicks) {
    poster->activate();
    runTask(poster->post(connected));
    const std::uint32_t oldId = idOf(0);
    server.stop();
    FakeNotificationServer restarted(bus);
    ASSERT_TRUE(restarted.start());
    ASSERT_TRUE(runTask(poster->isAuthorized()));
    settle();

    ASSERT_TRUE(restarted.click(oldId));
    settle();
    EXPECT_EQ(opened, 0) << "the id now names someone else's notification";
    runTask(poster->post(connected));
    ASSERT_EQ(restarted.notified.size(), 1u);
    EXPECT_EQ(restarted.notified[0].replacesId, 0u);
    ASSERT_TRUE(restarted.click(restarted.notified[0].id));
    ASSERT_TRUE(spinUntil([&] { return opened == 1; }, 5s));
}

TEST_F(PosterTest, RemoveDeliveredClosesOnlyOurOwnThatAreShown) {
    runTask(poster->post(connected));
    runTask(poster->post(disconnected));
    runTask(poster->removeDelivered({"vpn.connected", "never.posted"}));
    EXPECT_EQ(server.closed, std::vector<std::uint32_t>{idOf(0)});
    runTask(poster->post(connected));
    EXPECT_EQ(server.notified.back().replacesId, 0u) << "the removed one is not replaced";
    runTask(poster->post(disconnected));
    EXPECT_EQ(server.notified.back().replacesId, idOf(1)) << "the other is still shown";
}

TEST_F(PosterTest, AClickOnOurNotificationRunsOnOpenThenTheHandlerWithItsIdentifier) {
    std::vector<std::string> steps;
    poster = std::make_unique<UserNotificationPoster>([&] { steps.push_back("onOpen"); }, clock,
                                                      UserNotificationPoster::Options{.busAddress = bus.address()});
    poster->setOnOpenNotification([&](const std::string& identifier) { steps.push_back("open " + identifier); });
    runTask(poster->post(connected));
    runTask(poster->post(disconnected));

    ASSERT_TRUE(server.click(idOf(0)));
    settle();
    EXPECT_TRUE(steps.empty()) << "no clicks are reported before activate()";

    poster->activate();
    ASSERT_TRUE(server.click(idOf(1), QStringLiteral("other-action")));
    ASSERT_TRUE(server.click(4242));  // someone else's notification
    ASSERT_TRUE(server.click(idOf(1)));
    ASSERT_TRUE(spinUntil([&] { return steps.size() >= 2; }, 5s));
    settle();
    EXPECT_EQ(steps, (std::vector<std::string>{"onOpen", "open vpn.disconnected"}));
}

TEST_F(PosterTest, AClickSpoofedByAnotherClientIsIgnored) {
    poster->activate();
    runTask(poster->post(connected));
    QDBusConnection other = bus.connect(QStringLiteral("qiv-test-spoofer"));
    ASSERT_TRUE(other.isConnected());
    ASSERT_TRUE(FakeNotificationServer::emitSignal(
        other, QStringLiteral("ActionInvoked"),
        {QVariant::fromValue<quint32>(idOf(0)), QVariant::fromValue(QStringLiteral("default"))}));
    settle();
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(server.click(idOf(0)));
    ASSERT_TRUE(spinUntil([&] { return opened == 1; }, 5s));
    QDBusConnection::disconnectFromBus(QStringLiteral("qiv-test-spoofer"));
}

TEST_F(PosterTest, OpeningWithoutAHandlerStillRunsOnOpen) {
    poster->activate();
    runTask(poster->post(connected));
    ASSERT_TRUE(server.click(idOf(0)));
    ASSERT_TRUE(spinUntil([&] { return opened == 1; }, 5s));
}

// A handler replaced from another thread while clicks arrive: every click
// reaches exactly one whole handler.
TEST_F(PosterTest, ReplacingTheHandlerWhileOpeningCallsExactlyOne) {
    std::atomic<int> calls{0};
    poster->activate();
    runTask(poster->post(connected));
    poster->setOnOpenNotification([&calls](const std::string&) { ++calls; });
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        int round = 0;
        while (!stop) {
            const std::string tag = "handler " + std::to_string(round++);
            poster->setOnOpenNotification([&calls, tag](const std::string& identifier) {
                if (identifier == "vpn.connected" && tag.rfind("handler ", 0) == 0) ++calls;
            });
        }
    });
    constexpr int clicks = 20;
    for (int i = 0; i < clicks; ++i) ASSERT_TRUE(server.click(idOf(0)));
    const bool all = spinUntil([&] { return opened == clicks; }, 10s);
    stop = true;
    swapper.join();
    ASSERT_TRUE(all);
    EXPECT_EQ(calls.load(), clicks);
}

TEST_F(PosterTest, WithoutAServerNothingIsPostedOrScheduled) {
    server.stop();
    EXPECT_FALSE(runTask(poster->isAuthorized()));
    runTask(poster->post(connected));
    EXPECT_FALSE(runTask(poster->schedule(disconnected, 5)));
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(runTask(poster->isAuthorized()));
    runTask(poster->post(disconnected));
    ASSERT_EQ(server.notified.size(), 1u) << "what was dropped stays dropped";
    EXPECT_EQ(server.notified[0].summary, QStringLiteral("已断开"));
}

TEST(UserNotificationPoster, AServerTheBusCanStartCountsAsPresent) {
    PrivateBus bus({QString::fromLatin1(UserNotificationPoster::serviceName)});
    ASSERT_FALSE(bus.address().isEmpty());
    ManualClock clock;
    UserNotificationPoster poster([] {}, clock, UserNotificationPoster::Options{.busAddress = bus.address()});
    EXPECT_TRUE(runTask(poster.isAuthorized()));

    PrivateBus empty;
    UserNotificationPoster alone([] {}, clock, UserNotificationPoster::Options{.busAddress = empty.address()});
    EXPECT_FALSE(runTask(alone.isAuthorized()));

    UserNotificationPoster nowhere([] {}, clock,
                                   UserNotificationPoster::Options{.busAddress = "unix:path=/nonexistent/qiv-bus"});
    EXPECT_FALSE(runTask(nowhere.isAuthorized()));
    runTask(nowhere.post(connected));
}

TEST_F(PosterTest, ARefusedNotificationIsDroppedByPostAndReportedByShow) {
    server.refuse = true;
    test::LogCapture log;
    runTask(poster->post(connected));
    EXPECT_TRUE(log.contains(QStringLiteral("通知未能显示（vpn.connected）")));
    try {
        runTask(poster->show(connected));
        ADD_FAILURE() << "show() reports the refusal";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("通知服务未接受通知"), std::string::npos) << error.what();
    }
    server.refuse = false;
    runTask(poster->post(connected));
    ASSERT_EQ(server.notified.size(), 1u);
    EXPECT_EQ(server.notified[0].replacesId, 0u);
}

// Scheduling. Every wait is on the manual clock.

TEST_F(PosterTest, ANonPositiveDelayIsRefusedWithoutAskingTheBus) {
    for (const double delay : {0.0, -5.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        std::optional<bool> result;
        auto body = [&]() -> QCoro::Task<void> { result = co_await poster->schedule(connected, delay); };
        auto task = body();
        EXPECT_EQ(result, false) << delay << ": decided before any bus call could answer";
    }
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

TEST_F(PosterTest, AShortDelayIsShownOneSecondAfterScheduling) {
    ASSERT_TRUE(runTask(poster->schedule(connected, 0.2)));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }, 5s));
    clock.advance(999ms);
    settle();
    EXPECT_TRUE(server.notified.empty());
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return server.notified.size() == 1; }, 5s));
    EXPECT_EQ(server.notified[0].summary, QStringLiteral("已连接"));
}

TEST_F(PosterTest, ALongerDelayIsKept) {
    ASSERT_TRUE(runTask(poster->schedule(connected, 90.5)));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }, 5s));
    clock.advance(90s);
    settle();
    EXPECT_TRUE(server.notified.empty());
    clock.advance(500ms);
    ASSERT_TRUE(spinUntil([&] { return server.notified.size() == 1; }, 5s));
}

TEST_F(PosterTest, ACancelledScheduleIsNeverShown) {
    ASSERT_TRUE(runTask(poster->schedule(connected, 30)));
    ASSERT_TRUE(runTask(poster->schedule(disconnected, 30)));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 2; }, 5s));
    runTask(poster->cancelScheduled("vpn.connected"));
    EXPECT_EQ(clock.pendingSleepers(), 1u);
    clock.advance(30s);
    ASSERT_TRUE(spinUntil([&] { return server.notified.size() == 1; }, 5s));
    settle();
    ASSERT_EQ(server.notified.size(), 1u);
    EXPECT_EQ(server.notified[0].summary, QStringLiteral("已断开"));
}

TEST_F(PosterTest, ANewPostOrScheduleUnderAnIdentifierReplacesThePendingOne) {
    ASSERT_TRUE(runTask(poster->schedule(connected, 10)));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }, 5s));
    ASSERT_TRUE(runTask(poster->schedule({"vpn.connected", "已连接", "稍后"}, 20)));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }, 5s)) << "the earlier one is withdrawn";
    clock.advance(20s);
    ASSERT_TRUE(spinUntil([&] { return server.notified.size() == 1; }, 5s));
    EXPECT_EQ(server.notified[0].body, QStringLiteral("稍后"));

    ASSERT_TRUE(runTask(poster->schedule(disconnected, 10)));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }, 5s));
    runTask(poster->post(disconnected));
    EXPECT_EQ(clock.pendingSleepers(), 0u) << "shown now, so not again later";
    clock.advance(10s);
    settle();
    EXPECT_EQ(server.notified.size(), 2u);
}

TEST_F(PosterTest, APosterGoneBeforeItsScheduleShowsNothing) {
    ASSERT_TRUE(runTask(poster->schedule(connected, 5)));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }, 5s));
    poster.reset();
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    clock.advance(5s);
    settle();
    EXPECT_TRUE(server.notified.empty());
}

TEST_F(PosterTest, APosterGoneWhileAskingTheBusSchedulesNothing) {
    std::optional<bool> result;
    auto body = [&]() -> QCoro::Task<void> { result = co_await poster->schedule(connected, 5); };
    auto task = body();
    ASSERT_EQ(result, std::nullopt) << "the question to the bus must still be out";
    poster.reset();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }, 5s));
    EXPECT_EQ(result, false);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    clock.advance(5s);
    settle();
    EXPECT_TRUE(server.notified.empty());
}

}  // namespace
}  // namespace qiv
