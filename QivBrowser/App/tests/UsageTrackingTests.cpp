#include "QivBrowser/App/Services/UsageTracking.h"

#include "CoreKit/Async/OneShot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
using EventType = TelemetryEvent::EventType;

struct UsageTrackingRecordedTelemetry final : TelemetryRepository {
    std::vector<TelemetryEvent> events;
    int flushes = 0;
    // Set: an upload that hangs until the test releases it (a stalled network).
    std::optional<OneShot<bool>> held;
    QCoro::Task<void> track(TelemetryEvent event) override {
        events.push_back(std::move(event));
        co_return;
    }
    QCoro::Task<void> flush() override {
        ++flushes;
        if (held) co_await *held;
        co_return;
    }
};

// A tunnel whose answers the test sets; `onStatus` runs when it is asked,
// while a sample is suspended.
struct UsageTrackingScriptedTunnel final : VPNController {
    VPNStatus status = VPNStatus::disconnected();
    std::optional<ActiveTunnelSummary> summary;
    std::function<void()> onStatus;
    AsyncStream<VPNStatus> stream;

    QCoro::Task<void> connect(TunnelProfile, CancelToken) override { co_return; }
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<void> requestPermission(CancelToken) override { co_return; }
    QCoro::Task<void> disconnect() override { co_return; }
    QCoro::Task<void> disconnectAndRemoveConfiguration() override { co_return; }
    QCoro::Task<bool> updateActiveProfile(TunnelProfile, std::int64_t) override { co_return false; }
    QCoro::Task<std::optional<ActiveTunnelSummary>> activeTunnelSummary() override {
        // Copies: the coroutine's return moves from what it is given.
        std::optional<ActiveTunnelSummary> copy = summary;
        co_return copy;
    }
    QCoro::Task<std::optional<TunnelDisconnectReason>> lastDisconnectReason() override { co_return std::nullopt; }
    QCoro::Task<VPNStatus> currentStatus() override {
        if (onStatus) std::exchange(onStatus, {})();
        VPNStatus copy = status;
        co_return copy;
    }
    AsyncStream<VPNStatus> statusStream() override { return stream; }
};

// The tracker on two manual clocks: `clock` sleeps and gives the server
// time, `boot` measures the slices and, unlike `clock`, runs on through a
// suspend (suspend()).
struct UsageTrackingRig {
    ManualClock clock;
    ManualClock boot;
    UsageTrackingRecordedTelemetry telemetry;
    UsageTrackingScriptedTunnel tunnel;
    std::optional<std::string> account = "u1";
    bool active = true;
    UsageTracking tracker{UsageTracking::Collaborators{
        .accountId = [this] { return account; },
        .serverNow = [this] { return clock.now(); },
        .telemetry = telemetry,
        .tunnel = tunnel,
        .uptime = boot,
        .sleeper = clock,
        .isActive = [this] { return active; },
        .followApplication = false,
    }};

    ~UsageTrackingRig() {
        runTask(tracker.stop());
        EXPECT_EQ(clock.pendingSleepers(), 0u);
    }

    static void settle() {
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    }
    void start() {
        tracker.start();
        settle();
    }
    void pass(Nanoseconds span) {
        boot.advance(span);
        clock.advance(span);
        settle();
    }
    // The machine sleeps for `span`: only boot time moves.
    void suspend(Nanoseconds span) { boot.advance(span); }
    void state(Qt::ApplicationState state) {
        tracker.applicationStateChanged(state);
        settle();
    }
    void connectedFor(std::optional<std::string> owner, Nanoseconds ago) {
        tunnel.status = VPNStatus::connected(clock.now() - std::chrono::duration_cast<Milliseconds>(ago));
        tunnel.summary = ActiveTunnelSummary{.nodeId = "n1", .accountId = std::move(owner)};
    }

    std::vector<std::pair<EventType, std::int64_t>> sent() const {
        std::vector<std::pair<EventType, std::int64_t>> out;
        for (const auto& event : telemetry.events) {
            out.emplace_back(event.type, std::get<std::int64_t>(event.props.at(TelemetryEvent::PropKey::durationMs)));
        }
        return out;
    }
};

struct UsageTrackingCase {
    const char* name;
    std::function<void(UsageTrackingRig&)> script;
    std::vector<std::pair<EventType, std::int64_t>> expected;
};

TEST(UsageTracking, SendsWhatEachScriptMeasures) {
    const std::vector<UsageTrackingCase> cases{
        {"signed out: nothing",
         [](UsageTrackingRig& r) {
             r.account.reset();
             r.connectedFor("u1", 10s);
             r.start();
             r.pass(30s);
             r.pass(30s);
         },
         {}},
        {"the first sample after a sign-in is dropped",
         [](UsageTrackingRig& r) {
             r.account.reset();
             r.start();
             r.pass(30s);
             r.account = "u1";
             r.pass(30s);
             r.pass(30s);
         },
         {{EventType::AppUsage, 30000}}},
        {"a slice across a switch is dropped",
         [](UsageTrackingRig& r) {
             r.start();
             r.pass(30s);
             r.account = "u2";
             r.pass(30s);
             r.pass(30s);
         },
         {{EventType::AppUsage, 30000}, {EventType::AppUsage, 30000}}},
        {"120000 ms is sent, 130 s is not",
         [](UsageTrackingRig& r) {
             r.start();
             r.suspend(90s);
             r.pass(30s);
             r.suspend(100s);
             r.pass(30s);
             r.pass(30s);
         },
         {{EventType::AppUsage, 120000}, {EventType::AppUsage, 30000}}},
        {"resigning sends the part-slice; the inactive time never counts",
         [](UsageTrackingRig& r) {
             r.start();
             r.pass(10s);
             r.active = false;
             r.state(Qt::ApplicationInactive);  // t = 10: 10000 sent, then flushed
             r.pass(20s);                       // t = 30: inactive, nothing
             r.pass(25s);
             r.active = true;
             r.state(Qt::ApplicationActive);  // t = 55: the slice starts here
             r.pass(5s);                      // t = 60: 5000
         },
         {{EventType::AppUsage, 10000}, {EventType::AppUsage, 5000}}},
        {"an inactive application still reports its own tunnel",
         [](UsageTrackingRig& r) {
             r.active = false;
             r.connectedFor("u1", 5s);
             r.start();
             r.pass(30s);
         },
         {{EventType::VpnUsage, 35000}}},
        {"two samples of one connection send its running length",
         [](UsageTrackingRig& r) {
             r.start();
             r.connectedFor("u1", 0s);
             r.pass(30s);
             r.pass(30s);
         },
         {{EventType::AppUsage, 30000},
          {EventType::VpnUsage, 30000},
          {EventType::AppUsage, 30000},
          {EventType::VpnUsage, 60000}}},
        {"another account's tunnel",
         [](UsageTrackingRig& r) {
             r.connectedFor("u2", 5s);
             r.start();
             r.pass(30s);
         },
         {{EventType::AppUsage, 30000}}},
        {"a tunnel without an account",
         [](UsageTrackingRig& r) {
             r.connectedFor(std::nullopt, 5s);
             r.start();
             r.pass(30s);
         },
         {{EventType::AppUsage, 30000}}},
        {"a tunnel that is not connected",
         [](UsageTrackingRig& r) {
             r.connectedFor("u1", 5s);
             r.tunnel.status = VPNStatus::reasserting();
             r.start();
             r.pass(30s);
         },
         {{EventType::AppUsage, 30000}}},
        {"a switch while the tunnel is asked",
         [](UsageTrackingRig& r) {
             r.connectedFor("u1", 5s);
             r.tunnel.onStatus = [&r] { r.account = "u2"; };
             r.start();
             r.pass(30s);
         },
         {{EventType::AppUsage, 30000}}},
        {"connections beyond 2^32-1 ms or starting later than now",
         [](UsageTrackingRig& r) {
             r.start();
             r.connectedFor("u1", std::chrono::milliseconds(4'294'967'296LL - 30'000));
             r.pass(30s);
             r.connectedFor("u1", -60s);
             r.pass(30s);
             r.connectedFor("u1", std::chrono::milliseconds(4'294'967'295LL - 30'000));
             r.pass(30s);
         },
         {{EventType::AppUsage, 30000},
          {EventType::AppUsage, 30000},
          {EventType::AppUsage, 30000},
          {EventType::VpnUsage, 4'294'967'295LL}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsageTrackingRig rig;
        c.script(rig);
        EXPECT_EQ(rig.sent(), c.expected);
    }
}

TEST(UsageTracking, EventsCarryTheServerTimeAndOnlyTheDuration) {
    UsageTrackingRig rig;
    rig.clock.setNow(dateFromUnixMilliseconds(1'800'000'000'000));
    rig.start();
    rig.pass(30s);
    ASSERT_EQ(rig.telemetry.events.size(), 1u);
    const TelemetryEvent& event = rig.telemetry.events[0];
    EXPECT_EQ(event.ts, dateFromUnixMilliseconds(1'800'000'030'000));
    EXPECT_FALSE(event.sessionId.has_value());
    EXPECT_EQ(event.props.size(), 1u);
    EXPECT_EQ(event.eventId.size(), 36u);
    EXPECT_EQ(QString::fromStdString(event.eventId).toLower().toStdString(), event.eventId);
}

TEST(UsageTracking, ResigningFlushesAndStartingTwiceGivesOneLoop) {
    UsageTrackingRig rig;
    rig.tracker.start();
    rig.start();
    EXPECT_EQ(rig.clock.pendingSleepers(), 1u);
    rig.active = false;
    rig.state(Qt::ApplicationInactive);
    // The same state again is no edge: one flush.
    rig.state(Qt::ApplicationHidden);
    EXPECT_EQ(rig.telemetry.flushes, 1);
    rig.pass(30s);
    EXPECT_EQ(rig.clock.pendingSleepers(), 1u);
}

TEST(UsageTracking, AStalledUploadDoesNotHoldTheStop) {
    UsageTrackingRig rig;
    rig.telemetry.held.emplace(false);
    rig.start();
    rig.pass(10s);
    rig.active = false;
    rig.state(Qt::ApplicationInactive);  // sends the slice and starts an upload that hangs
    ASSERT_EQ(rig.telemetry.flushes, 1);
    ASSERT_EQ(rig.sent(), (std::vector<std::pair<EventType, std::int64_t>>{{EventType::AppUsage, 10'000}}));
    // No time passes: only cancelling the wait lets stop() end.
    bool stopped = false;
    auto stopping = [&]() -> QCoro::Task<void> {
        co_await rig.tracker.stop();
        stopped = true;
    };
    runTask(stopping());
    EXPECT_TRUE(stopped);
    rig.telemetry.held->resolve(true);
    UsageTrackingRig::settle();
}

TEST(UsageTracking, StoppedSamplesNothingMore) {
    UsageTrackingRig rig;
    rig.start();
    runTask(rig.tracker.stop());
    rig.start();
    rig.pass(60s);
    rig.state(Qt::ApplicationInactive);
    EXPECT_TRUE(rig.telemetry.events.empty());
    EXPECT_EQ(rig.telemetry.flushes, 0);
}

}  // namespace
}  // namespace qiv::test
