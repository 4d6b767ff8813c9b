#include "DomainKit/VPN/DisconnectVPNUseCase.h"

#include <QUuid>

#include <chrono>

namespace qiv {

DisconnectVPNUseCase::DisconnectVPNUseCase(VPNController& controller, TelemetryRepository& telemetry,
                                           const Clock& clock)
    : controller_(controller), telemetry_(telemetry), clock_(clock) {}

QCoro::Task<void> DisconnectVPNUseCase::operator()(std::string trigger, bool removeConfiguration) {
    const VPNStatus before = co_await controller_.currentStatus();
    if (removeConfiguration) {
        co_await controller_.disconnectAndRemoveConfiguration();
    } else {
        co_await controller_.disconnect();
    }
    if (before.isUpOrComingUp()) co_await record(std::move(trigger), before.connectedSince(), std::nullopt);
}

QCoro::Task<void> DisconnectVPNUseCase::recordSystemDisconnect(std::optional<Date> connectedSince,
                                                               std::optional<std::string> errorCode) {
    co_await record("system", connectedSince, std::move(errorCode));
}

QCoro::Task<void> DisconnectVPNUseCase::record(std::string trigger, std::optional<Date> connectedSince,
                                               std::optional<std::string> errorCode) {
    TelemetryEvent::Props props{{TelemetryEvent::PropKey::trigger, std::move(trigger)}};
    const Date now = clock_.now();
    if (connectedSince && *connectedSince <= now) {
        props[TelemetryEvent::PropKey::durationMs] = static_cast<std::int64_t>((now - *connectedSince).count());
    }
    if (errorCode) props[TelemetryEvent::PropKey::errorCode] = *errorCode;
    try {
        co_await telemetry_.track(TelemetryEvent(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                                                 TelemetryEvent::EventType::VpnDisconnect, now, std::nullopt, props));
    } catch (...) {
        // A disconnect never fails on its record.
    }
}

}  // namespace qiv
