#include "VPNKit/Control/TunnelConnectFlow.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Flow = TunnelConnectFlow;
using S = Flow::Status;
using Step = Flow::Step;
using TunnelConnectFlowOutcome = TunnelProbeOutcome;

// A flow brought to Probing by one connected observation.
Flow probingFlow(std::optional<Nanoseconds> budget = {}, std::optional<Nanoseconds> grace = {},
                 Nanoseconds probeDuration = 0s) {
    Flow flow(Flow::defaultConnectTimeout, Flow::defaultStartGracePeriod, budget, grace, probeDuration);
    EXPECT_EQ(flow.observe(S::Connected, 0s), Step::probe());
    return flow;
}

TEST(TunnelConnectFlow, InitClampsGraceAndProbeDuration) {
    const Flow flow(3s, 5s, {}, {}, -1s);
    EXPECT_EQ(flow.startGracePeriod(), 3s);
    EXPECT_EQ(flow.probeDuration(), 0s);
    EXPECT_EQ(flow.phase(), Flow::Phase(Flow::WaitingForConnection{false}));
    EXPECT_FALSE(flow.isFinished());
}

TEST(TunnelConnectFlow, StatusNumbers) {
    EXPECT_EQ(Flow::statusFromNumber(3), S::Connected);
    EXPECT_EQ(Flow::statusFromNumber(5), S::Disconnecting);
    EXPECT_EQ(Flow::statusFromNumber(6), S::Invalid);
    EXPECT_EQ(Flow::statusFromNumber(-1), S::Invalid);
}

TEST(TunnelConnectFlow, WaitingForConnection) {
    struct Obs {
        S status;
        Nanoseconds elapsed;
        Step step;
    };
    struct Case {
        const char* name;
        std::vector<Obs> observations;
        bool finished;
    };
    const Case cases[] = {
        {"down within the start grace waits, then is read",
         {{S::Disconnected, 0s, Step::wait()},
          {S::Disconnected, 4900ms, Step::wait()},
          {S::Disconnected, 5s, Step::readFailureReason()}},
         false},
        {"down after progress is read at once",
         {{S::Connecting, 0s, Step::wait()}, {S::Disconnected, 1s, Step::readFailureReason()}},
         false},
        {"still connecting at the timeout",
         {{S::Connecting, 0s, Step::wait()}, {S::Connecting, 30s, Step::stopAndThrow(Flow::timeoutFailure())}},
         true},
        {"connected just before the timeout is probed",
         {{S::Connecting, 0s, Step::wait()}, {S::Connected, 29900ms, Step::probe()}},
         false},
        {"connected is never timed out", {{S::Connected, 100s, Step::probe()}}, false},
        {"invalid counts as down", {{S::Invalid, 6s, Step::readFailureReason()}}, false},
    };
    for (const Case& c : cases) {
        Flow flow;
        for (const Obs& o : c.observations) EXPECT_EQ(flow.observe(o.status, o.elapsed), o.step) << c.name;
        EXPECT_EQ(flow.isFinished(), c.finished) << c.name;
    }
}

TEST(TunnelConnectFlow, ProbeOutcomes) {
    struct Case {
        TunnelConnectFlowOutcome outcome;
        S status;
        Step step;
        Flow::Phase phase;
    };
    const Step node = Step::stopAndThrow(Flow::nodeFailure());
    const Case cases[] = {
        {TunnelConnectFlowOutcome::passed(10), S::Connected, Step::succeed(), Flow::Finished{}},
        {TunnelConnectFlowOutcome::passed(10, 204, "retired"), S::Connected, Step::succeed(), Flow::Finished{}},
        {TunnelConnectFlowOutcome::unsupported(), S::Reasserting, Step::succeed(), Flow::Finished{}},
        {TunnelConnectFlowOutcome::handshakeFailed(), S::Connected, node, Flow::Finished{}},
        {TunnelConnectFlowOutcome::unreachable(), S::Connected, node, Flow::Finished{}},
        {TunnelConnectFlowOutcome::failed(), S::Reasserting, node, Flow::Finished{}},
        {TunnelConnectFlowOutcome::interrupted(), S::Connected, Step::wait(), Flow::AwaitingStop{}},
        {TunnelConnectFlowOutcome::rejected(), S::Connected, node, Flow::Finished{}},  // no grace
        {TunnelConnectFlowOutcome::passed(10), S::Disconnected, Step::readFailureReason(),
         Flow::ReadingFailureReason{}},
        {TunnelConnectFlowOutcome::passed(10), S::Connecting, Step::wait(), Flow::AwaitingStop{}},
        {TunnelConnectFlowOutcome::failed(), S::Disconnecting, Step::wait(), Flow::AwaitingStop{}},
    };
    for (const Case& c : cases) {
        Flow flow = probingFlow();
        EXPECT_EQ(flow.probeFinished(c.outcome, c.status, 1s), c.step) << static_cast<int>(c.outcome.kind());
        EXPECT_EQ(flow.phase(), c.phase) << static_cast<int>(c.outcome.kind());
    }
}

TEST(TunnelConnectFlow, RejectedProbeWithinCredentialGrace) {
    struct Case {
        Nanoseconds elapsed;
        Nanoseconds budget;
        Step step;
    };
    const Step node = Step::stopAndThrow(Flow::nodeFailure());
    // Grace deadline 12, probe duration 6: 10 + 2 + 6 = 18 must fit in the budget.
    const Case cases[] = {{10s, 20s, Step::wait()}, {10s, 18s, Step::wait()}, {10s, 17s, node}, {12500ms, 20s, node}};
    for (const Case& c : cases) {
        Flow flow = probingFlow(c.budget, 12s, 6s);
        EXPECT_EQ(flow.probeFinished(TunnelConnectFlowOutcome::rejected(), S::Connected, c.elapsed), c.step)
            << c.elapsed.count() << " / " << c.budget.count();
        if (c.step == Step::wait()) EXPECT_EQ(flow.phase(), Flow::Phase(Flow::WaitingToRetryProbe{c.elapsed + 2s}));
    }
}

TEST(TunnelConnectFlow, WaitingToRetryProbe) {
    const auto retrying = [](std::optional<Nanoseconds> budget) {
        Flow flow = probingFlow(budget, 12s, 0s);
        EXPECT_EQ(flow.probeFinished(TunnelConnectFlowOutcome::rejected(), S::Connected, 10s), Step::wait());
        return flow;
    };
    Flow flow = retrying({});
    EXPECT_EQ(flow.observe(S::Connected, 11900ms), Step::wait());
    EXPECT_EQ(flow.observe(S::Connecting, 12s), Step::probe()) << "a due retry only asks that the tunnel is not down";
    EXPECT_EQ(flow.phase(), Flow::Phase(Flow::Probing{}));

    flow = retrying(13s);
    EXPECT_EQ(flow.observe(S::Connected, 13s), Step::stopAndThrow(Flow::nodeFailure())) << "budget ran out";
    EXPECT_TRUE(flow.isFinished());

    flow = retrying(13s);
    EXPECT_EQ(flow.observe(S::Disconnected, 20s), Step::readFailureReason()) << "down wins over the budget";
}

TEST(TunnelConnectFlow, UnansweredProbe) {
    struct Case {
        const char* name;
        std::optional<Nanoseconds> budget;
        S status;
        Nanoseconds elapsed;
        Step step;
        Flow::Phase phase;
    };
    const Case cases[] = {
        // Silence from a connected tunnel is a failed probe, not a pass.
        {"connected, no budget", {}, S::Connected, 5s, Step::stopAndThrow(Flow::nodeFailure()), Flow::Finished{}},
        {"connected, past the budget", 5s, S::Connected, 5s, Step::stopAndThrow(Flow::timeoutFailure()),
         Flow::Finished{}},
        {"reasserting", 20s, S::Reasserting, 5s, Step::wait(), Flow::AwaitingStop{}},
        {"reasserting past the budget", 5s, S::Reasserting, 6s, Step::stopAndThrow(Flow::timeoutFailure()),
         Flow::Finished{}},
        {"down past the budget", 5s, S::Disconnected, 6s, Step::readFailureReason(), Flow::ReadingFailureReason{}},
    };
    for (const Case& c : cases) {
        Flow flow = probingFlow(c.budget);
        EXPECT_EQ(flow.probeUnanswered(c.status, c.elapsed), c.step) << c.name;
        EXPECT_EQ(flow.phase(), c.phase) << c.name;
    }
}

TEST(TunnelConnectFlow, AwaitingStop) {
    const auto stopping = [] {
        Flow flow = probingFlow();
        EXPECT_EQ(flow.probeFinished(TunnelConnectFlowOutcome::interrupted(), S::Connected, 1s), Step::wait());
        return flow;
    };
    Flow flow = stopping();
    EXPECT_EQ(flow.observe(S::Connected, 2s), Step::probe()) << "reconnected";
    flow = stopping();
    EXPECT_EQ(flow.observe(S::Disconnecting, 29s), Step::wait());
    EXPECT_EQ(flow.observe(S::Disconnecting, 30s), Step::stopAndThrow(Flow::timeoutFailure()));
    flow = stopping();
    EXPECT_EQ(flow.observe(S::Invalid, 2s), Step::readFailureReason());
    EXPECT_EQ(flow.failureReasonRead(DomainError::network()), Step::fail(DomainError::network()));
    EXPECT_TRUE(flow.isFinished());
}

TEST(TunnelConnectFlow, ReportsOutOfTurnChangeNothing) {
    Flow flow = probingFlow();
    EXPECT_EQ(flow.failureReasonRead(DomainError::network()), Step::wait());
    EXPECT_EQ(flow.phase(), Flow::Phase(Flow::Probing{}));
    EXPECT_EQ(flow.observe(S::Connected, 3s), Step::wait()) << "probing waits for the probe's result";

    Flow waiting;
    EXPECT_EQ(waiting.probeFinished(TunnelConnectFlowOutcome::passed(1), S::Connected, 1s), Step::wait());
    EXPECT_EQ(waiting.probeUnanswered(S::Connected, 1s), Step::wait());
    EXPECT_EQ(waiting.phase(), Flow::Phase(Flow::WaitingForConnection{false}));

    ASSERT_EQ(flow.probeFinished(TunnelConnectFlowOutcome::passed(1), S::Connected, 4s), Step::succeed());
    EXPECT_EQ(flow.observe(S::Disconnected, 5s), Step::wait()) << "finished answers wait";
    EXPECT_EQ(flow.probeFinished(TunnelConnectFlowOutcome::failed(), S::Connected, 5s), Step::wait());
}

// The program's word that this start is over needs no start grace, from
// whichever phase the machine waits in; once the reason is being read or the
// machine is done it changes nothing.
TEST(TunnelConnectFlow, AStartTheProgramEndedIsReadAtOnce) {
    const auto fresh = [] { return Flow(); };
    const auto moving = [] {
        Flow flow;
        EXPECT_EQ(flow.observe(S::Connecting, 0s), Step::wait());
        return flow;
    };
    const auto retrying = [] {
        Flow flow = probingFlow(std::nullopt, 12s);
        EXPECT_EQ(flow.probeFinished(TunnelConnectFlowOutcome::rejected(), S::Connected, 1s), Step::wait());
        return flow;
    };
    const auto awaitingStop = [] {
        Flow flow = probingFlow();
        EXPECT_EQ(flow.probeFinished(TunnelConnectFlowOutcome::interrupted(), S::Connected, 1s), Step::wait());
        return flow;
    };
    const auto reading = [] {
        Flow flow;
        EXPECT_EQ(flow.startEnded(), Step::readFailureReason());
        return flow;
    };
    const auto finished = [] {
        Flow flow = probingFlow();
        EXPECT_EQ(flow.probeFinished(TunnelConnectFlowOutcome::passed(1), S::Connected, 1s), Step::succeed());
        return flow;
    };
    struct Case {
        const char* name;
        std::function<Flow()> make;
        Step step;
        Flow::Phase phase;
    };
    const std::vector<Case> cases = {
        {"before any progress", fresh, Step::readFailureReason(), Flow::ReadingFailureReason{}},
        {"after progress", moving, Step::readFailureReason(), Flow::ReadingFailureReason{}},
        {"waiting to probe again", retrying, Step::readFailureReason(), Flow::ReadingFailureReason{}},
        {"awaiting the stop", awaitingStop, Step::readFailureReason(), Flow::ReadingFailureReason{}},
        {"reading the reason", reading, Step::wait(), Flow::ReadingFailureReason{}},
        {"finished", finished, Step::wait(), Flow::Finished{}},
    };
    for (const auto& c : cases) {
        Flow flow = c.make();
        EXPECT_EQ(flow.startEnded(), c.step) << c.name;
        EXPECT_EQ(flow.phase(), c.phase) << c.name;
    }
}

TEST(TunnelConnectFlow, CancellationWins) {
    Flow flow = probingFlow();
    EXPECT_EQ(flow.resolve(Step::wait(), false), Step::wait());
    EXPECT_EQ(flow.phase(), Flow::Phase(Flow::Probing{}));
    const Step decided = flow.probeFinished(TunnelConnectFlowOutcome::passed(1), S::Connected, 1s);
    EXPECT_EQ(flow.resolve(decided, true), Step::stopAndCancel());
    EXPECT_EQ(flow.resolve(Step::fail(DomainError::network()), true), Step::stopAndCancel());

    Flow waiting;
    EXPECT_EQ(waiting.resolve(Step::wait(), true), Step::stopAndCancel());
    EXPECT_TRUE(waiting.isFinished());
    Flow interrupted;
    EXPECT_EQ(interrupted.cancel(), Step::stopAndCancel());
    EXPECT_TRUE(interrupted.isFinished());
}

TEST(TunnelConnectFlow, CredentialGraceDeadline) {
    struct Case {
        std::chrono::seconds issuedAgo;
        std::chrono::seconds grace;
        std::optional<Nanoseconds> result;
    };
    const Case cases[] = {{100s, 0s, std::nullopt},
                          {100s, 90s, std::nullopt},
                          {100s, 120s, 20s},
                          {100s, 100s, 0s},
                          {0s, 1s, 1s},
                          {-10s, 5s, 15s},
                          // An issue time centuries ahead still reads as a grace, not as an overflow.
                          {-std::chrono::seconds(10'000'000'000), 5s, Nanoseconds::max()}};
    const Date now = dateFromUnixMilliseconds(1'800'000'000'000);
    for (const Case& c : cases) {
        EXPECT_EQ(Flow::credentialGraceDeadline(now - c.issuedAgo, c.grace, now), c.result)
            << c.issuedAgo.count() << " s ago, grace " << c.grace.count();
    }
}

TEST(TunnelConnectFlow, FailureTexts) {
    EXPECT_EQ(Flow::nodeFailure(), DomainError::tunnelConnectFailed("隧道内连通性探测失败"));
    EXPECT_TRUE(Flow::nodeFailure().isNodeConnectFailure());
    EXPECT_EQ(Flow::timeoutFailure(), DomainError::vpnConfigurationFailed("连接超时，请稍后重试"));
    EXPECT_FALSE(Flow::timeoutFailure().isNodeConnectFailure());
}

}  // namespace
}  // namespace qiv
