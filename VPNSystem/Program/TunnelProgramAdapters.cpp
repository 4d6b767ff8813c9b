#include "VPNSystem/Program/TunnelProgramAdapters.h"

namespace qiv {

TunnelProgramAdapters::TunnelProgramAdapters(Settings settings, Sleeper& sleeper)
    : settings_(std::move(settings)), sleeper_(sleeper) {
    TunnelServiceClient::Settings client;
    client.runFolder = settings_.runFolder;
    client.serverUid = settings_.serverUid;
    client_ = std::make_unique<TunnelServiceClient>(client, sleeper_);
    port_ = std::make_unique<TunnelProgramManagementPort>(*client_, sleeper_, settings_.port);
    store_ = std::make_unique<TunnelProgramManagerStore>(*port_, sleeper_, settings_.providerBundleIdentifier,
                                                         settings_.localizedDescription);
    reader_ = std::make_unique<ManagerOwnTunnelStateReader>(*store_);
}

TunnelConfigConnector TunnelProgramAdapters::configConnector() const {
    return makeTunnelProgramConfigConnector({.privilegedRunFolder = settings_.runFolder,
                                             .plainRunFolder = settings_.plainRunFolder,
                                             .timeout = settings_.configTimeout},
                                            sleeper_);
}

}  // namespace qiv
