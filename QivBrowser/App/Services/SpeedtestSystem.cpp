#include "QivBrowser/App/Services/SpeedtestSystem.h"

#include "VPNSystem/SpeedTest/KeyValueSpeedtestHistoryStore.h"
#include "VPNSystem/SpeedTest/NetworkPathObserver.h"
#include "VPNSystem/SpeedTest/UDPSocketDatagramOpener.h"

namespace qiv {

SpeedtestServices SpeedtestSystem::live(SpeedtestRepository& repository, KeyValueStore& defaults, const Clock& clock,
                                        Sleeper& sleeper, HTTPSpeedtestTransport::Limits limits) {
    auto transport = std::make_shared<HTTPSpeedtestTransport>(
        std::make_shared<UDPSocketDatagramOpener>(sleeper, readyTimeout), clock, sleeper, limits);
    const std::shared_ptr<NetworkPathObserver> observer = NetworkPathObserver::live(sleeper);
    return SpeedtestServices{
        // The data stack owns it; it outlives the services.
        .repository = std::shared_ptr<SpeedtestRepository>(&repository, [](SpeedtestRepository*) {}),
        .runner = std::make_shared<const SpeedtestRunner>(SpeedtestServerSelector(transport), transport),
        .history = std::make_shared<KeyValueSpeedtestHistoryStore>(defaults),
        .networkAvailable = [observer] { return observer->isAvailable(); },
        .networkChanges = [observer] { return observer->changes(); },
    };
}

}  // namespace qiv
