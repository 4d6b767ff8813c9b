#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Types.h"
#include "DomainKit/VPN/VPNStatus.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNKit/Runtime/TunnelStatus.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qiv {

// The status as the domain sees it; `now` stands in for a connected tunnel
// that reports no start time.
VPNStatus vpnStatusOf(const TunnelStatus& status, Date now);

// The connection of the application's VPN configuration: what the tunnel does
// now, and how it is started, stopped and asked. Used from the main thread.
class TunnelSessionControlling {
public:
    virtual ~TunnelSessionControlling() = default;

    virtual TunnelConnectionStatus status() const = 0;
    virtual std::optional<Date> connectedDate() const = 0;
    // Returns the tunnel program's sequence of this start, which a later stop
    // may carry. Throws the tunnel program's refusal (TunnelManagerError) when
    // it will not start.
    virtual QCoro::Task<std::uint64_t> start(TunnelStartOptions options) = 0;
    // Asks the tunnel to stop and returns at once. With a start sequence, only
    // the tunnel of that start is stopped, so a superseded attempt cannot stop
    // a newer tunnel; without, whatever runs.
    virtual void stop(std::optional<std::uint64_t> startSequence = std::nullopt) = 0;
    // The provider's reply; nothing when it cannot be sent, is not answered, or
    // the answer comes after `timeout`. Never throws.
    virtual QCoro::Task<std::optional<Bytes>> sendMessage(Bytes message, Nanoseconds timeout) = 0;
    // The error with which the tunnel last ended; nothing when there is none. Never throws.
    virtual QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError() = 0;
    // Every status change of this configuration's tunnel from now on, in order.
    virtual AsyncStream<TunnelStatus> statusUpdates() = 0;
};

// One loaded VPN configuration of the application.
class TunnelManagerHandle {
public:
    virtual ~TunnelManagerHandle() = default;

    // Its provider configuration (a JSON object), when it has one.
    virtual std::optional<nlohmann::json> providerConfiguration() const = 0;
    virtual std::shared_ptr<TunnelSessionControlling> session() const = 0;
};

// Finds and saves the application's own VPN configuration.
class TunnelManagerStoring {
public:
    virtual ~TunnelManagerStoring() = default;

    // None when no configuration of ours is saved. Throws the management's failures.
    virtual QCoro::Task<std::shared_ptr<TunnelManagerHandle>> loadOwn() = 0;
    // Creates or updates it; the provider configuration replaces the old one whole.
    // Throws the management's failures.
    virtual QCoro::Task<std::shared_ptr<TunnelManagerHandle>> save(std::optional<std::string> serverAddress,
                                                                   nlohmann::json providerConfiguration) = 0;
};

}  // namespace qiv
