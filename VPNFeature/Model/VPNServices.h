#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Types.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/LoadProfileUseCase.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/ConnectVPNUseCase.h"
#include "DomainKit/VPN/DisconnectVPNUseCase.h"
#include "DomainKit/VPN/LatencyProbing.h"
#include "DomainKit/VPN/NodeRepository.h"
#include "DomainKit/VPN/NodeUseCases.h"
#include "DomainKit/VPN/PinnedScopeCache.h"
#include "DomainKit/VPN/TunnelController.h"
#include "DomainKit/VPN/VPNLocalStoring.h"
#include "DomainKit/VPN/VPNNotifying.h"
#include "DomainKit/VPN/VPNStatusUseCases.h"
#include "VPNFeature/State/SpeedtestServices.h"

#include <functional>
#include <memory>
#include <optional>

namespace qiv {

// Everything the VPN model is built with: the use cases it runs, the tunnel
// port, the local store, the optional notifier, its clock and the
// installation check. The model reaches repositories and the tunnel only
// through these.
//
// The ports (`tunnel`, `localStore`, `notifier` and those inside the use
// cases) are not owned: they must outlive every copy of the bundle, as the
// application's do. The speed test's services have their place here once the
// speed test exists; until then the model builds no speed test.
struct VPNServices {
    static constexpr double connectBudgetSeconds = 60.0;

    std::shared_ptr<ConnectVPNUseCase> connect;
    std::shared_ptr<DisconnectVPNUseCase> disconnect;
    std::shared_ptr<ObserveVPNStatusUseCase> observe;
    std::shared_ptr<LoadProfileUseCase> loadProfile;
    std::shared_ptr<LoadNodeCatalogUseCase> loadCatalog;
    std::shared_ptr<LoadNodeAreasUseCase> loadAreas;
    std::shared_ptr<PinRegionUseCase> pinRegion;
    std::shared_ptr<PinNodeUseCase> pinNode;
    std::shared_ptr<UnpinNodeUseCase> unpin;
    std::shared_ptr<FetchExitIPUseCase> fetchExitIP;
    TunnelController* tunnel = nullptr;
    VPNLocalStoring* localStore = nullptr;
    VPNNotifying* notifier = nullptr;  // none: nothing is posted
    // The models' wall clock; must be present and outlive every copy.
    const Clock* clock = nullptr;
    // Waits on `clock`: the model's deadlines run on it.
    Sleeper* sleeper = nullptr;
    // None: read as installed.
    std::function<bool()> isRunningFromInstallLayout;
    // The connect's default sleeper, kept alive with the bundle when no
    // sleeper was given.
    std::shared_ptr<Sleeper> ownedConnectSleeper;
    // None: the application runs without a speed test.
    std::optional<SpeedtestServices> speedtest;

    // Wires each use case to its ports, with the 60-second connect budget.
    // The same `tunnel` is the use cases' VPNController and the model's
    // TunnelController. `clock` gives the use cases their time and the model
    // its `now`; `connectSleep` none gives the connect a timer sleeper. The
    // pinned-scope cache goes to the connect only, telemetry to the connect
    // and the disconnect only.
    static VPNServices assemble(AccountRepository& account, NodeRepository& nodes, TelemetryRepository& telemetry,
                                LatencyProbing& prober, TunnelController& tunnel, VPNLocalStoring& localStore,
                                VPNNotifying* notifier, PinnedScopeCache* pinnedScopeCache, const Clock& clock,
                                Sleeper* connectSleep, std::function<bool()> isRunningFromInstallLayout = {});
};

}  // namespace qiv
