#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Types.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNSystem/Manager/TunnelManagerStoring.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qiv {

// The tunnel-provider part of a saved VPN configuration.
struct TunnelProviderProtocol {
    std::optional<std::string> providerBundleIdentifier;  // which tunnel program it names
    std::optional<std::string> serverAddress;
    std::optional<nlohmann::json> providerConfiguration;  // a JSON object
    bool disconnectOnSleep = false;

    bool operator==(const TunnelProviderProtocol&) const = default;
};

// One VPN configuration of the calling user, as the tunnel program keeps it.
struct TunnelManagerRecord {
    std::string id;                                  // the tunnel program's id; empty until saved
    std::optional<TunnelProviderProtocol> protocol;  // none: a configuration without one
    std::string localizedDescription;
    bool enabled = false;
    TunnelStatus status;  // its tunnel's status when it was loaded

    bool operator==(const TunnelManagerRecord&) const = default;
};

// A status of a configuration's tunnel, with the start sequence of the start it belongs to.
struct TunnelStatusEvent {
    TunnelStatus status;
    std::optional<std::uint64_t> startSequence;  // none while no tunnel was started

    bool operator==(const TunnelStatusEvent&) const = default;
};

// The tunnel program's management socket as the application uses it. The
// socket client implements it; every failure of the socket or a refusal of
// the program is thrown as TunnelManagerError with the user's text.
class TunnelManagementPort {
public:
    virtual ~TunnelManagementPort() = default;

    // The caller's configurations, in the program's order.
    virtual QCoro::Task<std::vector<TunnelManagerRecord>> loadAll() = 0;
    // Creates (empty id) or replaces the configuration; returns it as now stored.
    virtual QCoro::Task<TunnelManagerRecord> save(TunnelManagerRecord record) = 0;
    virtual QCoro::Task<void> remove(std::string id) = 0;
    // Starts the configuration's tunnel; `startSequence` names this start from now on.
    // Throws when the program refuses the start.
    virtual QCoro::Task<void> start(std::string id, TunnelStartOptions options, std::uint64_t startSequence) = 0;
    // Stops the tunnel only while it still runs for `startSequence`; none stops whatever runs.
    virtual QCoro::Task<void> stop(std::string id, std::optional<std::uint64_t> startSequence) = 0;
    // The provider's reply; nothing when it answered nothing.
    virtual QCoro::Task<std::optional<Bytes>> sendMessage(std::string id, Bytes message) = 0;
    virtual QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError(std::string id) = 0;
    // The current status, then every change, in order, until the consumer cancels the stream.
    virtual AsyncStream<TunnelStatusEvent> statusStream(std::string id) = 0;
};

}  // namespace qiv
