#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/SecureStore.h"
#include "CoreKit/TCPLatencyProber.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/API/TCPLatencyProbing.h"
#include "DataKit/Stack/DataStack.h"
#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "DomainKit/VPN/RenewTunnelProfileUseCase.h"
#include "DomainKit/VPN/TunnelRenewalScheduler.h"
#include "QivBrowser/App/Services/UsageTracking.h"
#include "VPNSystem/Controller/SystemTunnelController.h"
#include "VPNSystem/Gate/TunnelPendingClearFlag.h"
#include "VPNSystem/HandOff/TunnelConfigDelivering.h"
#include "VPNSystem/Install/TunnelProgramControlling.h"
#include "VPNSystem/Notifications/TunnelHealthNoticeRelay.h"
#include "VPNSystem/Program/TunnelProgramAdapters.h"
#include "VPNSystem/Status/TunnelAuthenticationGuard.h"

#include <filesystem>
#include <memory>

namespace qiv {

// Everything the service factory builds, owned in one place and destroyed in
// the reverse order of building. The record's functions point into it; the
// record keeps it alive. Main thread. Its background work must have been
// stopped (AppServices::stopBackgroundTasks) before it goes.
class AppServiceGraph {
public:
    AppServiceGraph() = default;
    ~AppServiceGraph();
    AppServiceGraph(const AppServiceGraph&) = delete;
    AppServiceGraph& operator=(const AppServiceGraph&) = delete;

    DataStack& stack() const { return *stack_; }
    SystemTunnelController& controller() const { return *controller_; }
    TunnelProgramAdapters& tunnel() const { return *adapters_; }
    const TunnelAuthenticationGuard& guard() const { return *guard_; }
    // Whether the configuration service is used (a build that knows the program's identity).
    bool hasConfigService() const { return delivery_ != nullptr; }
    // Whether a tunnel program runs on this machine: its run folder exists
    // while it runs (systemd removes it when the service stops).
    bool tunnelProgramRunning() const;

private:
    friend class AppServicesFactory;

    std::shared_ptr<SecureStore> secureStore_;
    std::unique_ptr<TCPLatencyProber> prober_;
    std::unique_ptr<TCPLatencyProbing> latency_;
    std::unique_ptr<NetworkAccessTransport> transport_;
    std::unique_ptr<TaskRetryScheduler> retries_;
    std::unique_ptr<DataStack> stack_;
    std::vector<std::shared_ptr<void>> systemParts_;  // the approval's collaborators
    TunnelProgramControlling* programControl_ = nullptr;
    std::unique_ptr<TunnelProgramAdapters> adapters_;
    std::shared_ptr<TunnelConfigDelivering> delivery_;
    std::unique_ptr<TunnelPendingClearFlag> pendingClear_;
    std::unique_ptr<SystemTunnelController> controller_;
    std::unique_ptr<TunnelAuthenticationGuard> guard_;
    std::unique_ptr<RenewTunnelProfileUseCase> renew_;
    std::unique_ptr<TunnelRenewalScheduler> renewal_;
    std::unique_ptr<TunnelHealthNoticeRelay> notices_;
    std::filesystem::path runFolder_;
    bool backgroundStarted_ = false;
    // Boot time, unless the options gave another clock.
    std::unique_ptr<Clock> bootClock_;
    std::unique_ptr<UsageTracking> usage_;
};

}  // namespace qiv
