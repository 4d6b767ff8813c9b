#include "VPNKit/Runtime/TunnelProbe.h"
#include "VPNKit/Runtime/TunnelProbeActivity.h"

#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qiv {
namespace {


TunnelProbeParameters parameters(std::int64_t timeoutMs, std::size_t urlCount) {
    TunnelProbeParameters result;
    result.timeoutMs = timeoutMs;
    for (std::size_t i = 0; i < urlCount; ++i) result.urls.push_back("https://p" + std::to_string(i) + ".example/");
    return result;
}

TEST(TunnelProbe, MessageTimeout) {
    struct Case {
        std::int64_t timeoutMs;
        std::size_t urls;
        double seconds;
    };
    const Case cases[] = {{3000, 2, 10.5},   {3000, 1, 10.0}, {30000, 4, 125.0}, {3000, 0, 10.0},
                          {45000, 4, 125.0}, {0, 4, 10.0},    {-5, 1, 10.0},     {10000, 3, 34.75}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(TunnelProbe::messageTimeout(parameters(c.timeoutMs, c.urls)).count(), c.seconds)
            << c.timeoutMs << " ms, " << c.urls << " URLs";
    }
}

TEST(TunnelProbe, PlainRun) {
    std::vector<std::int64_t> limits;
    std::vector<std::string> tried;
    const auto probeGiving = [&](std::vector<std::int64_t> results) {
        return [&, results](const std::string& url, std::int64_t limit) {
            tried.push_back(url);
            limits.push_back(limit);
            return results[tried.size() - 1];
        };
    };
    const std::vector<std::string> three{"a", "b", "c"};

    EXPECT_EQ(TunnelProbe::runPlain(three, 0, {}, probeGiving({-1, 0, 5})), TunnelProbeOutcome::passed(0));
    EXPECT_EQ(tried, (std::vector<std::string>{"a", "b"})) << "the rest are not tried";
    EXPECT_EQ(limits.front(), 1) << "a limit of 0 is 1 ms";

    tried.clear();
    limits.clear();
    EXPECT_EQ(TunnelProbe::runPlain(three, 45000, {}, probeGiving({-1, -1, -1})), TunnelProbeOutcome::failed());
    EXPECT_EQ(limits, (std::vector<std::int64_t>{30000, 30000, 30000}));

    tried.clear();
    EXPECT_EQ(TunnelProbe::runPlain({}, 3000, {}, probeGiving({})), TunnelProbeOutcome::failed());
    EXPECT_TRUE(tried.empty());

    tried.clear();
    bool stopping = false;
    const auto stopDuringProbe = [&](const std::string& url, std::int64_t) {
        tried.push_back(url);
        stopping = true;
        return std::int64_t{12};
    };
    EXPECT_EQ(TunnelProbe::runPlain(
                  three, 3000, [&] { return stopping; }, stopDuringProbe),
              TunnelProbeOutcome::interrupted())
        << "a stop during the probe drops even a pass";
    tried.clear();
    EXPECT_EQ(TunnelProbe::runPlain(
                  three, 3000, [] { return true; }, stopDuringProbe),
              TunnelProbeOutcome::interrupted());
    EXPECT_TRUE(tried.empty());
}

TEST(TunnelProbe, DetailedRun) {
    struct Case {
        const char* name;
        std::vector<TunnelProbeOutcome> perURL;
        TunnelProbeOutcome expected;
        std::size_t tried;
    };
    const Case cases[] = {
        {"rejected then unreachable",
         {TunnelProbeOutcome::rejected(), TunnelProbeOutcome::unreachable()},
         TunnelProbeOutcome::unreachable(),
         2},
        {"rejected twice",
         {TunnelProbeOutcome::rejected(), TunnelProbeOutcome::rejected()},
         TunnelProbeOutcome::rejected(),
         2},
        {"handshake then passed",
         {TunnelProbeOutcome::handshakeFailed(), TunnelProbeOutcome::passed(9, 204)},
         TunnelProbeOutcome::passed(9, 204),
         2},
        {"unsupported first",
         {TunnelProbeOutcome::unsupported(), TunnelProbeOutcome::passed(1)},
         TunnelProbeOutcome::unsupported(),
         1},
        {"interrupted first",
         {TunnelProbeOutcome::interrupted(), TunnelProbeOutcome::passed(1)},
         TunnelProbeOutcome::interrupted(),
         1},
        {"handshake and failed",
         {TunnelProbeOutcome::handshakeFailed(), TunnelProbeOutcome::failed()},
         TunnelProbeOutcome::failed(),
         2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> urls;
        for (std::size_t i = 0; i < c.perURL.size(); ++i) urls.push_back("u" + std::to_string(i));
        std::size_t tried = 0;
        const auto outcome = TunnelProbe::runDetailed(
            urls, 3000, {}, [&](const std::string&, std::int64_t) { return c.perURL[tried++]; });
        EXPECT_EQ(outcome, c.expected) << c.name;
        EXPECT_EQ(tried, c.tried) << c.name;
    }
}

TEST(TunnelProbe, Merge) {
    struct Case {
        std::vector<TunnelProbeOutcome> attempts;
        TunnelProbeOutcome expected;
    };
    const Case cases[] = {
        {{}, TunnelProbeOutcome::failed()},
        {{TunnelProbeOutcome::rejected()}, TunnelProbeOutcome::rejected()},
        {{TunnelProbeOutcome::rejected(), TunnelProbeOutcome::unreachable()}, TunnelProbeOutcome::unreachable()},
        {{TunnelProbeOutcome::handshakeFailed(), TunnelProbeOutcome::failed(), TunnelProbeOutcome::handshakeFailed()},
         TunnelProbeOutcome::failed()},
        {{TunnelProbeOutcome::handshakeFailed(), TunnelProbeOutcome::rejected()},
         TunnelProbeOutcome::handshakeFailed()},
        {{TunnelProbeOutcome::unreachable()}, TunnelProbeOutcome::unreachable()},
    };
    for (const Case& c : cases) EXPECT_EQ(TunnelProbe::merge(c.attempts), c.expected);
}

class TunnelProbeScriptedEngine : public TunnelEngine {
public:
    bool plain = false;
    bool detailed = false;
    int plainCalls = 0;
    int detailedCalls = 0;

    bool supportsProbe() const override { return plain; }
    bool supportsDetailedProbe() const override { return detailed; }
    std::int64_t probeHTTP(const std::string&, std::int64_t) override {
        ++plainCalls;
        return 15;
    }
    TunnelProbeOutcome probeHTTPDetailed(const std::string&, std::int64_t) override {
        ++detailedCalls;
        return TunnelProbeOutcome::passed(20, 204);
    }
};

TEST(TunnelProbe, EngineRunChoosesByAbility) {
    TunnelProbeScriptedEngine engine;
    const auto params = parameters(3000, 2);
    EXPECT_EQ(TunnelProbe::run(engine, params, {}), TunnelProbeOutcome::unsupported());
    EXPECT_EQ(engine.plainCalls + engine.detailedCalls, 0);
    engine.plain = true;
    EXPECT_EQ(TunnelProbe::run(engine, params, {}), TunnelProbeOutcome::passed(15));
    engine.detailed = true;
    EXPECT_EQ(TunnelProbe::run(engine, params, {}), TunnelProbeOutcome::passed(20, 204));
    EXPECT_EQ(engine.plainCalls, 1);
    EXPECT_EQ(engine.detailedCalls, 1);
}

TEST(TunnelProbeOutcome, EngineResults) {
    struct Case {
        const char* json;
        TunnelProbeOutcome expected;
    };
    const Case cases[] = {
        {R"({"class":"success","rtt_ms":-3})", TunnelProbeOutcome::passed(0)},
        {R"({"class":"success","rtt_ms":12.9,"status_code":204})", TunnelProbeOutcome::passed(12, 204)},
        {R"({"class":"success","rtt_ms":"12","status_code":0})", TunnelProbeOutcome::passed(0)},
        {R"({"class":"success","rtt_ms":1e300})", TunnelProbeOutcome::passed(INT64_MAX)},
        {R"({"class":"success","node_state":"  Retired  "})", TunnelProbeOutcome::passed(0, std::nullopt, "retired")},
        {R"({"class":"success","node_state":" \t "})", TunnelProbeOutcome::passed(0)},
        {R"({"class":"Success"})", TunnelProbeOutcome::failed()},
        {R"({"class":"rejected"})", TunnelProbeOutcome::rejected()},
        {R"({"class":"handshake_failed"})", TunnelProbeOutcome::handshakeFailed()},
        {R"({"class":"unreachable"})", TunnelProbeOutcome::unreachable()},
        {R"({"class":"timeout"})", TunnelProbeOutcome::failed()},
        {R"({"class":5})", TunnelProbeOutcome::failed()},
        {R"([{"class":"success"}])", TunnelProbeOutcome::failed()},
        {R"(not json)", TunnelProbeOutcome::failed()},
    };
    for (const Case& c : cases) EXPECT_EQ(TunnelProbeOutcome::fromKernel(c.json), c.expected) << c.json;
    EXPECT_TRUE(
        TunnelProbeOutcome::fromKernel(R"({"class":"success","node_state":"  Retired  "})").reportsRetiredNode());
    EXPECT_FALSE(TunnelProbeOutcome::passed(1, std::nullopt, "active").reportsRetiredNode());
    EXPECT_FALSE(TunnelProbeOutcome::rejected().isPassed());
}

TEST(TunnelProbeActivity, BusyWhileRunningAndDuringTheHold) {
    double now = 100.0;
    TunnelProbeActivity activity([&] { return now; });
    EXPECT_FALSE(activity.isBusy());
    activity.begin();
    EXPECT_TRUE(activity.isBusy());
    activity.end(10.0);  // busy until 110
    now = 101.0;
    activity.begin();
    activity.end(TunnelProbeActivity::connectProbeHold);  // 104 does not shorten 110
    now = 109.9;
    EXPECT_TRUE(activity.isBusy());
    now = 110.0;
    EXPECT_FALSE(activity.isBusy());

    activity.end(-5.0);  // running stays at 0, a negative hold counts as none
    EXPECT_FALSE(activity.isBusy());
    activity.begin();
    EXPECT_TRUE(activity.isBusy()) << "one begin after a stray end is still a running probe";
}

TEST(TunnelProbeActivity, PerformEndsAlsoWhenTheOperationThrows) {
    double now = 0.0;
    TunnelProbeActivity activity([&] { return now; });
    bool busyInside = false;
    const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
        busyInside = activity.isBusy();
        co_return 7;
    };
    EXPECT_EQ(test::runTask(activity.perform<int>(2.0, operation)), 7);
    EXPECT_TRUE(busyInside);
    now = 1.0;
    EXPECT_TRUE(activity.isBusy()) << "inside the hold";
    now = 2.0;
    EXPECT_FALSE(activity.isBusy());

    const std::function<QCoro::Task<int>()> failing = []() -> QCoro::Task<int> {
        throw std::runtime_error("probe broke");
        co_return 0;
    };
    EXPECT_THROW(test::runTask(activity.perform<int>(0.0, failing)), std::runtime_error);
    now = 3.0;
    EXPECT_FALSE(activity.isBusy());
}

}  // namespace
}  // namespace qiv
