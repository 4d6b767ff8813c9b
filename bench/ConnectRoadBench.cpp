// The connect road on the loopback rig: the system tunnel controller over the
// built qiv-tunnel and its stand-in core inside a network namespace pair, from
// the connect call to the confirmed in-tunnel probe. The profile is fetched
// once beforehand, so the backend's round trip is not part of the time; the
// probe's own round trip to the far namespace is. A second benchmark times
// the whole connect use case (account, profile, tunnel) against the
// development backend in this process.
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

// The rig of every benchmark in this run, signed in and permitted once.
struct Road {
    SystemTunnelRig rig;
    std::string uid;
    TunnelProfile profile;

    Road() {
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

Road* road = nullptr;

void ControllerConnectToConfirmedProbe(benchmark::State& state) {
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
    for (auto _ : state) {
        runTask((*road->rig.connect)("user", false, nullptr), 60s);
        state.PauseTiming();
        road->down();
        state.ResumeTiming();
    }
}
BENCHMARK(UseCaseConnect)->Iterations(5)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Inside the near namespace: the benchmarks.
int runInside(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        auto owned = std::make_unique<Road>();
        road = owned.get();
        benchmark::RunSpecifiedBenchmarks();
        road = nullptr;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ConnectRoadBench: %s\n", error.what());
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
