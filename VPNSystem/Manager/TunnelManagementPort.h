#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Types.h"
#include "QivTunnel/Protocol/TunnelVPNConfiguration.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNKit/Runtime/TunnelStatus.h"
#include "VPNSystem/Manager/TunnelManagerStoring.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// A saved VPN configuration of the calling user with its tunnel's status as
// it was when the configuration was read.
struct LoadedTunnelConfiguration {
    TunnelVPNConfiguration configuration;
    TunnelStatus status;

    bool operator==(const LoadedTunnelConfiguration&) const = default;
};

// The tunnel program's management socket as the application uses it. The
// socket client implements it; every failure of the socket or a refusal of
// the program is thrown as TunnelManagerError with the user's text.
class TunnelManagementPort {
public:
    virtual ~TunnelManagementPort() = default;

    // The caller's configurations, in the program's order.
    virtual QCoro::Task<std::vector<LoadedTunnelConfiguration>> loadAll() = 0;
    // Creates (empty identifier) or replaces the configuration; returns it as now stored.
    virtual QCoro::Task<LoadedTunnelConfiguration> save(TunnelVPNConfiguration configuration) = 0;
    virtual QCoro::Task<void> remove(std::string id) = 0;
    // Starts the configuration's tunnel and returns the tunnel program's
    // sequence of this start. Throws when the program refuses the start.
    virtual QCoro::Task<std::uint64_t> start(std::string id, TunnelStartOptions options) = 0;
    // Stops the tunnel only while it still runs for the program's
    // `startSequence` (a stop of an older start stops nothing); none stops whatever runs.
    virtual QCoro::Task<void> stop(std::string id, std::optional<std::uint64_t> startSequence) = 0;
    // The provider's reply; nothing when it answered nothing.
    virtual QCoro::Task<std::optional<Bytes>> sendMessage(std::string id, Bytes message) = 0;
    virtual QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError(std::string id) = 0;
    // The current status, then every change, in order, until the consumer cancels the stream.
    virtual AsyncStream<TunnelStatus> statusStream(std::string id) = 0;
};

}  // namespace qiv
