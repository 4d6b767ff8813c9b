#include "VPNFeature/Model/VPNServices.h"

namespace qiv {

VPNServices VPNServices::assemble(AccountRepository& account, NodeRepository& nodes, TelemetryRepository& telemetry,
                                  LatencyProbing& prober, TunnelController& tunnel, VPNLocalStoring& localStore,
                                  VPNNotifying* notifier, PinnedScopeCache* pinnedScopeCache, const Clock& clock,
                                  Sleeper* connectSleep, std::function<bool()> isRunningFromInstallLayout) {
    VPNServices services;
    // The timer sleeper turns seconds into nanoseconds through the toolkit's
    // conversion, which clamps NaN and negatives to 0 and saturates the rest.
    if (!connectSleep) services.ownedConnectSleeper = std::make_shared<TimerSleeper>();
    Sleeper& sleeper = connectSleep ? *connectSleep : *services.ownedConnectSleeper;
    services.connect = std::make_shared<ConnectVPNUseCase>(account, nodes, tunnel, prober, telemetry,
                                                           pinnedScopeCache, connectBudgetSeconds, sleeper, clock);
    services.disconnect = std::make_shared<DisconnectVPNUseCase>(tunnel, telemetry, clock);
    services.observe = std::make_shared<ObserveVPNStatusUseCase>(tunnel);
    services.loadProfile = std::make_shared<LoadProfileUseCase>(account);
    services.loadCatalog = std::make_shared<LoadNodeCatalogUseCase>(nodes);
    services.loadAreas = std::make_shared<LoadNodeAreasUseCase>(nodes);
    services.pinRegion = std::make_shared<PinRegionUseCase>(nodes);
    services.pinNode = std::make_shared<PinNodeUseCase>(nodes);
    services.unpin = std::make_shared<UnpinNodeUseCase>(nodes);
    services.fetchExitIP = std::make_shared<FetchExitIPUseCase>(nodes, tunnel);
    services.tunnel = &tunnel;
    services.localStore = &localStore;
    services.notifier = notifier;
    services.clock = &clock;
    services.sleeper = &sleeper;
    services.isRunningFromInstallLayout = std::move(isRunningFromInstallLayout);
    return services;
}

}  // namespace qiv
