#pragma once

#include "CoreKit/Async/Clock.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/VPNController.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qiv {

// Brings the tunnel down and records the disconnect when there was a
// connection to end. Never fails.
class DisconnectVPNUseCase {
public:
    DisconnectVPNUseCase(VPNController& controller, TelemetryRepository& telemetry, const Clock& clock);

    // Records the disconnect with `trigger` only when the status read first was
    // connected, connecting or reasserting.
    QCoro::Task<void> operator()(std::string trigger, bool removeConfiguration);
    // A disconnect the user did not ask for (trigger "system").
    QCoro::Task<void> recordSystemDisconnect(std::optional<Date> connectedSince, std::optional<std::string> errorCode);

private:
    QCoro::Task<void> record(std::string trigger, std::optional<Date> connectedSince,
                             std::optional<std::string> errorCode);

    VPNController& controller_;
    TelemetryRepository& telemetry_;
    const Clock& clock_;
};

}  // namespace qiv
