#include "VPNKit/Health/TunnelHealthMonitor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using TunnelHealthMonitorOutcome = TunnelProbeOutcome;
using State = TunnelHealthMonitor::State;
using Verdict = TunnelHealthVerdict;

// Delayed work on a virtual clock that moves only when the test says so.
class ManualScheduler final : public TunnelHealthScheduling {
public:
    struct Item final : TunnelHealthCancellable {
        void cancel() override { cancelled = true; }
        bool cancelled = false;
    };

    std::shared_ptr<TunnelHealthCancellable> schedule(double after, std::function<void()> work) override {
        auto item = std::make_shared<Item>();
        queue_.emplace(std::make_pair(now_ + std::max(after, 0.0), sequence_++), Entry{item, std::move(work)});
        return item;
    }

    // Runs what falls due, in order, each at its own time.
    void advance(double seconds) {
        const double until = now_ + seconds;
        while (!queue_.empty() && queue_.begin()->first.first <= until) {
            auto node = queue_.extract(queue_.begin());
            now_ = node.key().first;
            if (!node.mapped().item->cancelled) node.mapped().work();
        }
        now_ = until;
    }
    double now() const { return now_; }

private:
    struct Entry {
        std::shared_ptr<Item> item;
        std::function<void()> work;
    };
    double now_ = 0;
    std::uint64_t sequence_ = 0;
    std::map<std::pair<double, std::uint64_t>, Entry> queue_;
};

TunnelHealthCheckParameters every(std::int64_t seconds) {
    TunnelHealthCheckParameters parameters = TunnelHealthCheckParameters::defaults();
    parameters.intervalSec = seconds;
    return parameters;
}

const TunnelPathState wifi{true, {"wifi:wlan0"}};
const TunnelPathState both{true, {"wifi:wlan0", "wiredEthernet:eth0"}};
const TunnelPathState bothReordered{true, {"wiredEthernet:eth0", "wifi:wlan0"}};
const TunnelPathState offline{false, {}};

class TunnelHealthMonitorTest : public ::testing::Test {
protected:
    std::shared_ptr<TunnelHealthMonitor> makeMonitor(std::optional<TunnelHealthCheckParameters> parameters) {
        return TunnelHealthMonitor::make(
            std::move(parameters), scheduler,
            [this](const std::string&, std::int64_t, TunnelHealthMonitor::Completion done) {
                probeTimes.push_back(scheduler.now());
                pending.push_back(std::move(done));
                if (autoAnswer) {
                    auto completion = std::move(pending.back());
                    pending.pop_back();
                    completion(*autoAnswer);
                }
            },
            [this] { return skip; }, [this] { return expiryDue; },
            [this](Verdict verdict) { verdicts.push_back(verdict); });
    }
    void answer(const TunnelHealthMonitorOutcome& outcome) {
        ASSERT_FALSE(pending.empty());
        auto completion = std::move(pending.front());
        pending.erase(pending.begin());
        completion(outcome);
    }

    ManualScheduler scheduler;
    std::vector<double> probeTimes;
    std::vector<TunnelHealthMonitor::Completion> pending;
    std::optional<TunnelHealthMonitorOutcome> autoAnswer;
    bool skip = false;
    bool expiryDue = false;
    std::vector<Verdict> verdicts;
};

TEST_F(TunnelHealthMonitorTest, OffWithoutAUsableInterval) {
    for (const auto& parameters : {std::optional<TunnelHealthCheckParameters>{}, std::optional(every(0))}) {
        auto monitor = makeMonitor(parameters);
        EXPECT_FALSE(monitor->isEnabled());
        monitor->start();
        EXPECT_EQ(monitor->state(), State::Idle);
        scheduler.advance(1000);
        EXPECT_TRUE(probeTimes.empty());
    }
    auto monitor = makeMonitor(std::nullopt);
    monitor->start();
    monitor->update(every(30));
    const double updatedAt = scheduler.now();
    scheduler.advance(30);
    EXPECT_EQ(probeTimes, std::vector<double>{updatedAt + 30})
        << "usable parameters later start the ticks one interval on";
}

TEST_F(TunnelHealthMonitorTest, TicksKeepTheirPeriodAndNeverOverlap) {
    auto monitor = makeMonitor(every(30));
    EXPECT_TRUE(monitor->isEnabled());
    monitor->start();
    EXPECT_EQ(monitor->state(), State::Waiting);
    scheduler.advance(29);
    EXPECT_TRUE(probeTimes.empty()) << "the first probe comes one interval after the start";
    scheduler.advance(1);
    EXPECT_EQ(probeTimes, std::vector<double>{30});
    scheduler.advance(60);
    EXPECT_EQ(probeTimes, std::vector<double>{30}) << "a probe still running is not joined";
    answer(TunnelHealthMonitorOutcome::passed(10));
    scheduler.advance(30);
    EXPECT_EQ(probeTimes, (std::vector<double>{30, 120})) << "ticks kept their period";

    skip = true;
    answer(TunnelHealthMonitorOutcome::passed(10));
    scheduler.advance(30);
    EXPECT_EQ(probeTimes.size(), 2u) << "a skipped tick starts no probe";
}

TEST_F(TunnelHealthMonitorTest, VerdictEndsTheMonitorOnce) {
    autoAnswer = TunnelHealthMonitorOutcome::rejected();
    auto monitor = makeMonitor(every(30));
    monitor->start();
    scheduler.advance(30);
    EXPECT_EQ(monitor->counts(), (std::pair<std::int64_t, std::int64_t>{1, 0}));
    scheduler.advance(30);
    EXPECT_EQ(verdicts, std::vector<Verdict>{Verdict::Invalid});
    EXPECT_EQ(monitor->state(), State::Finished);
    monitor->start();
    scheduler.advance(300);
    EXPECT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(probeTimes.size(), 2u);
}

TEST_F(TunnelHealthMonitorTest, AVerdictWhileExpiryIsDueIsDropped) {
    autoAnswer = TunnelHealthMonitorOutcome::rejected();
    auto monitor = makeMonitor(every(30));
    monitor->start();
    scheduler.advance(30);
    autoAnswer.reset();
    scheduler.advance(30);
    expiryDue = true;  // became due while the second probe ran
    answer(TunnelHealthMonitorOutcome::rejected());
    EXPECT_EQ(monitor->counts().first, 2) << "the outcome still counts";
    EXPECT_TRUE(verdicts.empty());
    EXPECT_EQ(monitor->state(), State::Waiting) << "the monitor keeps running";
}

TEST_F(TunnelHealthMonitorTest, StaleResultsAreIgnoredButFreeTheSlot) {
    struct Case {
        const char* name;
        std::function<void(TunnelHealthMonitor&)> interrupt;
    };
    const Case cases[] = {
        {"sleep", [](TunnelHealthMonitor& m) { m.sleep(); }},
        {"offline", [](TunnelHealthMonitor& m) { m.pathDidChange(offline); }},
        {"path change", [](TunnelHealthMonitor& m) { m.pathDidChange(both); }},
    };
    for (const Case& c : cases) {
        probeTimes.clear();
        pending.clear();
        verdicts.clear();
        auto monitor = makeMonitor(every(30));
        monitor->pathDidChange(wifi);
        monitor->start();
        scheduler.advance(30);
        ASSERT_EQ(pending.size(), 1u) << c.name;
        c.interrupt(*monitor);
        EXPECT_EQ(monitor->state(), State::Paused) << c.name;
        scheduler.advance(30);
        EXPECT_EQ(probeTimes.size(), 1u) << c.name << ": paused, no new probe";
        answer(TunnelHealthMonitorOutcome::rejected());
        EXPECT_EQ(monitor->counts().first, 0) << c.name;
        EXPECT_TRUE(verdicts.empty()) << c.name;
        monitor->stop();
    }
}

TEST_F(TunnelHealthMonitorTest, PathChangesPauseThenStartCountingAfresh) {
    autoAnswer = TunnelHealthMonitorOutcome::unreachable();
    auto monitor = makeMonitor(every(30));
    monitor->pathDidChange(both);
    EXPECT_EQ(monitor->state(), State::Idle);
    monitor->start();
    EXPECT_EQ(monitor->state(), State::Waiting) << "the first report does not pause";
    scheduler.advance(30);
    EXPECT_EQ(monitor->counts().second, 1);

    monitor->pathDidChange(both);
    EXPECT_EQ(monitor->state(), State::Waiting) << "the same interfaces change nothing";
    monitor->pathDidChange(bothReordered);
    EXPECT_EQ(monitor->state(), State::Paused) << "another order is a change";
    scheduler.advance(0.4);
    monitor->pathDidChange(wifi);  // overtakes the first debounce
    scheduler.advance(0.2);
    EXPECT_EQ(monitor->state(), State::Paused) << "the overtaken debounce does nothing";
    scheduler.advance(0.3);
    EXPECT_EQ(monitor->state(), State::Waiting);
    EXPECT_EQ(monitor->counts().second, 0) << "counting starts afresh";
    const double resumed = scheduler.now();
    scheduler.advance(30);
    EXPECT_DOUBLE_EQ(probeTimes.back(), resumed + 30) << "the next probe one interval after the debounce";
}

TEST_F(TunnelHealthMonitorTest, OfflineAndBack) {
    autoAnswer = TunnelHealthMonitorOutcome::unreachable();
    auto monitor = makeMonitor(every(30));
    monitor->pathDidChange(wifi);
    monitor->start();
    scheduler.advance(60);
    EXPECT_EQ(monitor->counts().second, 2);
    monitor->pathDidChange(offline);
    EXPECT_EQ(monitor->counts().second, 0);
    monitor->pathDidChange(offline);
    scheduler.advance(300);
    EXPECT_EQ(probeTimes.size(), 2u) << "no tick while offline";
    monitor->pathDidChange(wifi);
    EXPECT_EQ(monitor->state(), State::Paused);
    scheduler.advance(0.5);
    EXPECT_EQ(monitor->state(), State::Waiting);
    scheduler.advance(30);
    EXPECT_EQ(probeTimes.size(), 3u);
}

TEST_F(TunnelHealthMonitorTest, SleepAndWake) {
    autoAnswer = TunnelHealthMonitorOutcome::unreachable();
    auto monitor = makeMonitor(every(30));
    monitor->start();
    scheduler.advance(30);
    monitor->sleep();
    EXPECT_EQ(monitor->state(), State::Paused);
    scheduler.advance(3600);
    EXPECT_EQ(probeTimes.size(), 1u) << "no probe while asleep";
    monitor->wake();
    EXPECT_EQ(monitor->counts().second, 0);
    scheduler.advance(30);
    EXPECT_EQ(probeTimes.size(), 2u);
    monitor->wake();
    EXPECT_EQ(monitor->counts().second, 0) << "wake resets the counts without a sleep too";
}

TEST_F(TunnelHealthMonitorTest, UpdateResetsOnlyOnADifference) {
    autoAnswer = TunnelHealthMonitorOutcome::rejected();
    TunnelHealthCheckParameters parameters = every(30);
    parameters.rejectedThreshold = 5;
    auto monitor = makeMonitor(parameters);
    monitor->start();
    scheduler.advance(30);
    monitor->update(parameters);
    EXPECT_EQ(monitor->counts().first, 1);
    parameters.timeoutMs += 1;
    monitor->update(parameters);
    EXPECT_EQ(monitor->counts().first, 0);
}

TEST_F(TunnelHealthMonitorTest, AnEngineWithoutProbesNeverReachesAVerdict) {
    autoAnswer = TunnelHealthMonitorOutcome::unsupported();
    auto monitor = makeMonitor(every(15));
    monitor->start();
    scheduler.advance(15 * 100);
    EXPECT_EQ(probeTimes.size(), 100u);
    EXPECT_TRUE(verdicts.empty());
}

TEST_F(TunnelHealthMonitorTest, ScheduledWorkOutlivingTheMonitorDoesNothing) {
    auto monitor = makeMonitor(every(30));
    monitor->start();
    monitor.reset();
    scheduler.advance(60);
    EXPECT_TRUE(probeTimes.empty());
}

class ScriptedEngine final : public TunnelEngine {
public:
    bool supportsProbe() const override { return true; }
    std::int64_t probeHTTP(const std::string&, std::int64_t) override { return -1; }
    TunnelProbeOutcome probeHTTPDetailed(const std::string& url, std::int64_t timeoutMs) override {
        calls.push_back(url + " " + std::to_string(timeoutMs));
        if (onProbe) onProbe();
        return TunnelHealthMonitorOutcome::rejected();
    }
    std::vector<std::string> calls;
    std::function<void()> onProbe;
};

class PlainEngine final : public TunnelEngine {
public:
    bool supportsProbe() const override { return true; }
    std::int64_t probeHTTP(const std::string&, std::int64_t) override { return 5; }
};

TEST(TunnelHealthMonitorEngineProbe, AnswersInterruptedWhileStopping) {
    auto engine = std::make_shared<ScriptedEngine>();
    bool stopping = false;
    std::vector<std::function<void()>> jobs;
    const auto probe = TunnelHealthMonitor::engineProbe(
        engine, [&] { return stopping; }, [&](std::function<void()> job) { jobs.push_back(std::move(job)); });
    std::vector<TunnelHealthMonitorOutcome> results;
    const auto record = [&](const TunnelHealthMonitorOutcome& outcome) { results.push_back(outcome); };

    probe("https://h.example/", 3000, record);
    EXPECT_TRUE(results.empty()) << "the engine runs only as a job";
    jobs.back()();
    EXPECT_EQ(results.back(), TunnelHealthMonitorOutcome::rejected());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"https://h.example/ 3000"});

    stopping = true;
    probe("https://h.example/", 3000, record);
    jobs.back()();
    EXPECT_EQ(results.back(), TunnelHealthMonitorOutcome::interrupted());
    EXPECT_EQ(engine->calls.size(), 1u) << "the engine is not touched while stopping";

    stopping = false;
    engine->onProbe = [&] { stopping = true; };
    probe("https://h.example/", 3000, record);
    jobs.back()();
    EXPECT_EQ(results.back(), TunnelHealthMonitorOutcome::interrupted()) << "stopping began during the probe";

    const auto plain = TunnelHealthMonitor::engineProbe(
        std::make_shared<PlainEngine>(), [] { return false; }, [](std::function<void()> job) { job(); });
    plain("https://h.example/", 3000, record);
    EXPECT_EQ(results.back(), TunnelHealthMonitorOutcome::unsupported());
}

}  // namespace
}  // namespace qiv
