#include "VPNSystem/Manager/TunnelProgramManagerStore.h"

namespace qiv {

TunnelProgramManagerStore::TunnelProgramManagerStore(TunnelManagementPort& port, Sleeper& sleeper,
                                                     std::string providerBundleIdentifier,
                                                     std::string localizedDescription)
    : port_(port),
      sleeper_(sleeper),
      providerBundleIdentifier_(std::move(providerBundleIdentifier)),
      localizedDescription_(std::move(localizedDescription)) {}

std::optional<LoadedTunnelConfiguration> TunnelProgramManagerStore::own(
    std::vector<LoadedTunnelConfiguration> loaded) const {
    for (auto& entry : loaded) {
        if (entry.configuration.protocolConfiguration.providerBundleIdentifier == providerBundleIdentifier_) {
            return std::move(entry);
        }
    }
    return std::nullopt;
}

std::shared_ptr<TunnelManagerHandle> TunnelProgramManagerStore::handle(LoadedTunnelConfiguration loaded) const {
    auto session =
        std::make_shared<TunnelProgramSession>(port_, sleeper_, loaded.configuration.identifier, loaded.status);
    return std::make_shared<TunnelProgramManagerHandle>(std::move(loaded.configuration), std::move(session));
}

QCoro::Task<std::shared_ptr<TunnelManagerHandle>> TunnelProgramManagerStore::loadOwn() {
    auto found = own(co_await port_.loadAll());
    if (!found) co_return std::shared_ptr<TunnelManagerHandle>();
    co_return handle(std::move(*found));
}

QCoro::Task<std::shared_ptr<TunnelManagerHandle>> TunnelProgramManagerStore::save(
    std::optional<std::string> serverAddress, nlohmann::json providerConfiguration) {
    TunnelVPNConfiguration configuration =
        own(co_await port_.loadAll()).value_or(LoadedTunnelConfiguration{}).configuration;
    TunnelVPNProtocolConfiguration& protocol = configuration.protocolConfiguration;
    protocol.providerBundleIdentifier = providerBundleIdentifier_;
    if (serverAddress) {
        protocol.serverAddress = std::move(serverAddress);
    } else if (!protocol.serverAddress) {
        protocol.serverAddress = localizedDescription_;
    }
    protocol.disconnectOnSleep = false;
    protocol.providerConfiguration = std::move(providerConfiguration);
    configuration.localizedDescription = localizedDescription_;
    configuration.enabled = true;
    // The program answers with the configuration as it now keeps it.
    co_return handle(co_await port_.save(std::move(configuration)));
}

}  // namespace qiv
