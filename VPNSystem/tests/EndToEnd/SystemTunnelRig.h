#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "CoreKit/InMemorySecureStore.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/Stack/DataStack.h"
#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "DomainKit/VPN/ConnectVPNUseCase.h"
#include "DomainKit/VPN/RenewTunnelProfileUseCase.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Netns/TunnelProgramRun.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNSystem/Controller/SystemTunnelController.h"
#include "VPNSystem/HandOff/TunnelConfigServiceClient.h"
#include "VPNSystem/Program/TunnelProgramAdapters.h"
#include "VPNSystem/Status/TunnelAuthenticationGuard.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

// The application's connect road over the real tunnel program, inside a
// namespace test (QIV_RUN_IN_NETNS) or the bench's namespace: the built
// qiv-tunnel with the stand-in core, the development backend in this process
// on 127.0.0.1, and the application's own objects wired as the application
// wires them: the data stack (an in-memory secret store: the session bus is
// out of reach in another network namespace), the tunnel program's adapters
// and configuration client, the system tunnel controller and the connect,
// renewal and tunnel-down use cases. Only the system's approval of the tunnel
// program is a stand-in (approved); latency hints are none. Real time
// throughout. Construction throws std::runtime_error when a part does not
// come up.
class SystemTunnelRig {
public:
    // The far side's HTTP server: every profile's probe passes here by default.
    static std::string farURL(const std::string& path);
    // An address of the far network where nothing answers: a probe there gets
    // no reply until its own time limit.
    static std::string silentURL(const std::string& path);

    struct Options {
        devbackend::BackendOptions backend = defaultBackend();
        // The connect use case's whole budget.
        double totalTimeoutSeconds = ConnectVPNUseCase::defaultTotalTimeoutSeconds;
        Nanoseconds pollInterval = SystemTunnelController::defaultPollInterval;
    };
    // Every profile's server is the far address, its probe the far side's
    // HTTP server (3 s per URL), and its exit-IP lookup goes to the backend.
    static devbackend::BackendOptions defaultBackend();

    explicit SystemTunnelRig(Options options);
    SystemTunnelRig() : SystemTunnelRig(Options{}) {}
    ~SystemTunnelRig();
    SystemTunnelRig(const SystemTunnelRig&) = delete;
    SystemTunnelRig& operator=(const SystemTunnelRig&) = delete;

    // A controller as the application builds it when it starts again: over
    // the same tunnel program, knowing nothing of what runs there.
    std::unique_ptr<SystemTunnelController> restartedController();

    // Signs this device in as the application's start does; the account's id.
    std::string signIn();

    // The tunnel program's sequence of the latest tunnel start; 0 before the first.
    std::uint64_t lastStartSequence() const { return sequence_->load(); }
    // The own configuration's status, read afresh from the tunnel program.
    VPNStatus::Kind programStatus();
    // The session of the own configuration, for a start sequence's late stop.
    std::shared_ptr<TunnelSessionControlling> session();

    SystemClock clock;
    TimerSleeper sleeper;
    TunnelProgramRun program;
    RunningDevBackend backend;

private:
    std::shared_ptr<std::atomic<std::uint64_t>> sequence_ = std::make_shared<std::atomic<std::uint64_t>>(0);

    struct NoLatency final : LatencyProbing {
        QCoro::Task<std::vector<LatencyHint>> probeLatency(std::vector<ProbeTarget>) override { co_return {}; }
    };
    // The system's approval of the tunnel program (unit-tested with the real evaluation elsewhere).
    struct ApprovedProgram final : TunnelProgramControlling {
        QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override;
        QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override;
    };

    TimerSleeper transportTimer_;
    NetworkAccessTransport transport_{transportTimer_};
    InMemorySecureStore secure_;
    TemporaryFolder folder_;
    NoLatency prober_;
    TaskRetryScheduler retries_{sleeper};
    ApprovedProgram programControl_;
    InMemoryKeyValueStore settings_;
    Nanoseconds pollInterval_ = SystemTunnelController::defaultPollInterval;

public:
    std::unique_ptr<DataStack> stack;
    std::unique_ptr<TunnelProgramAdapters> adapters;
    // The adapters' store as the controller sees it; it notes every start's sequence.
    std::unique_ptr<TunnelManagerStoring> managers;
    std::shared_ptr<TunnelConfigServiceClient> delivery;
    SettingsPendingClearFlag pendingClear{settings_};
    std::unique_ptr<SystemTunnelController> controller;
    std::unique_ptr<ConnectVPNUseCase> connect;
    std::unique_ptr<RenewTunnelProfileUseCase> renew;
    std::unique_ptr<TunnelAuthenticationGuard> guard;
};

// The stages a connect told, in order.
struct RecordedInteraction final : ConnectInteraction {
    QCoro::Task<bool> confirmVPNPermissionPrompt(CancelToken) override { co_return true; }
    void onStage(const ConnectStage& stage) override {
        stages.push_back(stage);
        arrivals.push_back(std::chrono::steady_clock::now());
    }
    std::vector<ConnectStage> stages;
    std::vector<std::chrono::steady_clock::time_point> arrivals;  // when each stage came
};

}  // namespace qiv::test
