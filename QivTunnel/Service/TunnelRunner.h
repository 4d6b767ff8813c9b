#pragma once

#include "CoreKit/Types.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNKit/Health/TunnelHealthVerdict.h"
#include "VPNKit/Runtime/TunnelConnectionStatus.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <nlohmann/json.hpp>

namespace qiv {

struct TunnelStartRequest {
    uid_t owner = 0;
    // The saved VPN configuration being started, as the owner named it.
    std::string configurationId;
    std::optional<TunnelStartOptions> options;
    std::optional<nlohmann::json> providerConfiguration;
    // Raised by the service for every start; a stop names the start it ends.
    std::uint64_t startSequence = 0;
};

// The one tunnel of the host, as the service drives it. Called on the
// service's thread only; one start or stop at a time (the service serialises).
class TunnelRunner : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~TunnelRunner() override = default;

    // Returns once the tunnel is connected or has failed and been torn down;
    // the status moves through connecting meanwhile.
    virtual QCoro::Task<void> start(TunnelStartRequest request) = 0;
    // Ends the running tunnel (if any) and returns once the host is restored.
    virtual QCoro::Task<void> stop() = 0;
    // For SIGTERM, and for a start in progress that was stopped or superseded:
    // tears the tunnel down at once, without waiting for the start, which then
    // finds it stopped and returns. A runner whose start is quick has nothing
    // to cut short.
    virtual void shutdown() {}
    // A provider message from the owner of the running tunnel; the reply, if any.
    virtual QCoro::Task<std::optional<Bytes>> handleMessage(Bytes message) = 0;

    virtual TunnelConnectionStatus status() const = 0;
    virtual std::optional<Date> connectedDate() const = 0;
    // Why the last tunnel ended, when it ended on an error.
    virtual std::optional<TunnelSystemError> lastDisconnectError() const = 0;
    // The start the running (or last) tunnel belongs to.
    virtual std::optional<TunnelStartRequest> currentStart() const = 0;

Q_SIGNALS:
    void statusChanged();
    // Something for the owner of the current start to see (a health verdict's
    // notice); `identifier` is the notice's own.
    void healthNotice(const std::string& identifier, const qiv::TunnelHealthNotice& notice);
};

}  // namespace qiv
