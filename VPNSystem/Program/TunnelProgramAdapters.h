#pragma once

#include "CoreKit/Async/Clock.h"
#include "VPNSystem/Manager/TunnelProgramManagerStore.h"
#include "VPNSystem/Program/ManagerOwnTunnelStateReader.h"
#include "VPNSystem/Program/TunnelProgramConfigConnector.h"
#include "VPNSystem/Program/TunnelProgramManagementPort.h"
#include "QivTunnel/Client/TunnelServiceClient.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

// What the application talks to the tunnel program through, built once by
// the composition and owned by it: the management socket's client and port,
// the own VPN configuration's store, the reader of its state, and the
// configuration service's connector. Lives on the main thread; the sleeper
// must outlive it.
class TunnelProgramAdapters {
public:
    struct Settings {
        // Where the installed program (qiv-tunnel.service) keeps its sockets.
        std::filesystem::path runFolder = "/run/qiv-tunnel";
        // A development run of the program (`qiv-tunnel --run-dir`), for the plain scope; none by default.
        std::optional<std::filesystem::path> plainRunFolder;
        // The user the program runs as.
        uid_t serverUid = 0;
        std::string providerBundleIdentifier;
        std::string localizedDescription = "Qiv 浏览器";
        TunnelProgramManagementPort::Settings port{};
        Nanoseconds configTimeout = TunnelConfigServiceProtocol::callTimeout;
    };

    TunnelProgramAdapters(Settings settings, Sleeper& sleeper);

    const Settings& settings() const { return settings_; }
    TunnelServiceClient& client() { return *client_; }
    TunnelManagementPort& port() { return *port_; }
    TunnelManagerStoring& managers() { return *store_; }
    OwnTunnelStateReading& ownState() { return *reader_; }
    // A fresh connector; its connections borrow the sleeper.
    TunnelConfigConnector configConnector() const;

private:
    Settings settings_;
    Sleeper& sleeper_;
    std::unique_ptr<TunnelServiceClient> client_;
    std::unique_ptr<TunnelProgramManagementPort> port_;
    std::unique_ptr<TunnelProgramManagerStore> store_;
    std::unique_ptr<ManagerOwnTunnelStateReader> reader_;
};

}  // namespace qiv
