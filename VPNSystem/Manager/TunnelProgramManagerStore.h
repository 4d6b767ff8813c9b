#pragma once

#include "CoreKit/Async/Clock.h"
#include "VPNSystem/Manager/TunnelManagementPort.h"
#include "VPNSystem/Manager/TunnelProgramSession.h"

#include <memory>
#include <string>

namespace qiv {

// One loaded configuration and its session.
class TunnelProgramManagerHandle final : public TunnelManagerHandle {
public:
    TunnelProgramManagerHandle(TunnelVPNConfiguration configuration, std::shared_ptr<TunnelProgramSession> session)
        : configuration_(std::move(configuration)), session_(std::move(session)) {}

    const TunnelVPNConfiguration& configuration() const { return configuration_; }
    std::optional<nlohmann::json> providerConfiguration() const override {
        return configuration_.protocolConfiguration.providerConfiguration;
    }
    std::shared_ptr<TunnelSessionControlling> session() const override { return session_; }

private:
    TunnelVPNConfiguration configuration_;
    std::shared_ptr<TunnelProgramSession> session_;
};

// The application's own VPN configuration among those the tunnel program keeps
// for the user: the first, in the program's order, whose protocol names the
// tunnel program's identifier; others are left alone. Keeps no state: every
// call reads the configurations afresh. The port and the sleeper must outlive it.
class TunnelProgramManagerStore final : public TunnelManagerStoring {
public:
    TunnelProgramManagerStore(TunnelManagementPort& port, Sleeper& sleeper, std::string providerBundleIdentifier,
                              std::string localizedDescription);

    QCoro::Task<std::shared_ptr<TunnelManagerHandle>> loadOwn() override;
    // Keeps the configuration enabled, with its tunnel left up on sleep, whatever
    // was changed meanwhile; the server address falls back to the one it had,
    // then to the description.
    QCoro::Task<std::shared_ptr<TunnelManagerHandle>> save(std::optional<std::string> serverAddress,
                                                           nlohmann::json providerConfiguration) override;

private:
    std::optional<LoadedTunnelConfiguration> own(std::vector<LoadedTunnelConfiguration> loaded) const;
    std::shared_ptr<TunnelManagerHandle> handle(LoadedTunnelConfiguration loaded) const;

    TunnelManagementPort& port_;
    Sleeper& sleeper_;
    std::string providerBundleIdentifier_;
    std::string localizedDescription_;
};

}  // namespace qiv
