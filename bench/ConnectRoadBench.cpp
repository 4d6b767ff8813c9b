// The connect road on the loopback rig: the system tunnel controller over the
// built qiv-tunnel and its stand-in core inside a network namespace pair, from
// the connect call to the confirmed in-tunnel probe. The profile is fetched
// once beforehand, so the backend's round trip is not part of the time; the
// probe's own round trip to the far namespace is. A second benchmark times
// the whole connect use case (account, profile, tunnel) against the
// development backend in this process; a third the same when the first node
// assigned fails at once (its probe cannot leave the tunnel) and the use case
// goes on to the second: what that costs over the second benchmark is the
// price of one failed node.
//
// Needs root and network namespaces; elsewhere it says why and does nothing.
// The outer run makes the namespace pair and runs this program again inside
// its near namespace, with a private resolver file, as the tunnel tests do.

#include "VPNSystem/tests/EndToEnd/SystemTunnelRig.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qiv;
using namespace qiv::test;
using namespace std::chrono_literals;

// Which backend the rig talks to.
enum class Nodes {
    AllPass,
    // The first node's probe aims at an IPv6 address, which the tunnel has
    // none of: the program's own probe fails within milliseconds.
    FirstFails,
};

SystemTunnelRig::Options rigOptions(Nodes nodes) {
    SystemTunnelRig::Options options;
    if (nodes == Nodes::FirstFails) {
        options.backend.tunnelProbeByNode["jp-tyo-01"] = {{"http://[2001:db8:f::9]/no-ipv6"}, 1000};
    }
    return options;
}

// The rig of the benchmarks in this run, signed in and permitted once.
struct Road {
    SystemTunnelRig rig;
    std::string uid;
    TunnelProfile profile;

    explicit Road(Nodes nodes) : rig(rigOptions(nodes)) {
        uid = rig.signIn();
        runTask(rig.controller->requestPermission());
        profile = runTask(rig.stack->nodes().fetchTunnelProfile(TunnelRequest::automatic(), uid));
    }

    // Down again before the next round, outside the timing.
    void down() {
        runTask(rig.controller->disconnect());
        if (!spinUntil([&] { return rig.programStatus() == VPNStatus::Kind::Disconnected; }, 20s)) {
            throw std::runtime_error("the tunnel did not go down");
        }
    }
};

std::unique_ptr<Road> road;
Nodes roadNodes = Nodes::AllPass;

// The rig for these nodes; one tunnel program at a time, so another kind
// replaces the rig (outside the timing).
Road& roadFor(Nodes nodes) {
    if (!road || roadNodes != nodes) {
        road.reset();
        road = std::make_unique<Road>(nodes);
        roadNodes = nodes;
    }
    return *road;
}

void ControllerConnectToConfirmedProbe(benchmark::State& state) {
    roadFor(Nodes::AllPass);
    for (auto _ : state) {
        runTask(road->rig.controller->connect(road->profile, 30s), 40s);
        state.PauseTiming();
        road->down();
        state.ResumeTiming();
    }
}
BENCHMARK(ControllerConnectToConfirmedProbe)
    ->Iterations(5)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void UseCaseConnect(benchmark::State& state) {
    roadFor(Nodes::AllPass);
    for (auto _ : state) {
        runTask((*road->rig.connect)("user", false, nullptr), 60s);
        state.PauseTiming();
        road->down();
        state.ResumeTiming();
    }
}
BENCHMARK(UseCaseConnect)->Iterations(5)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void UseCaseConnectPastAFailedNode(benchmark::State& state) {
    roadFor(Nodes::FirstFails);
    for (auto _ : state) {
        const TunnelProfile profile = runTask((*road->rig.connect)("user", false, nullptr), 60s);
        state.PauseTiming();
        if (profile.node.nodeId == "jp-tyo-01") throw std::runtime_error("the failing node connected");
        road->down();
        state.ResumeTiming();
    }
}
BENCHMARK(UseCaseConnectPastAFailedNode)->Iterations(5)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Inside the near namespace: the benchmarks.
int runInside(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        benchmark::RunSpecifiedBenchmarks();
        road.reset();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ConnectRoadBench: %s\n", error.what());
        road.reset();
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}

// Outside: the namespace pair, the far servers, and this program again inside.
int runOutside(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto outcome = NetnsTest::runSelfInside(arguments);
    if (!outcome.skipReason.empty()) {
        std::printf("ConnectRoadBench skipped: %s\n", outcome.skipReason.c_str());
        return 0;
    }
    return outcome.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    return NetnsTest::isInside() ? runInside(argc, argv) : runOutside(argc, argv);
}
