#pragma once

#include "CoreKit/Async/Clock.h"
#include "DomainKit/Account/AccountTerminationTracker.h"
#include "DomainKit/Account/AuthRepository.h"
#include "DomainKit/Account/SessionEvents.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/DisconnectVPNUseCase.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace qiv {

// Logs this computer out. An account with a bound e-mail can come back, so its
// tunnel is brought down first; buffered telemetry is sent within a bounded
// wait; a completed logout is announced on the session events.
class LogoutUseCase {
public:
    static constexpr double eventFlushTimeout = 3.0;  // seconds

    LogoutUseCase(AuthRepository& auth, std::shared_ptr<DisconnectVPNUseCase> disconnect,
                  TelemetryRepository& telemetry, Sleeper& sleeper, SessionEvents& events,
                  AccountTerminationTracker tracker = {})
        : auth_(&auth),
          disconnect_(std::move(disconnect)),
          telemetry_(&telemetry),
          sleeper_(&sleeper),
          events_(&events),
          tracker_(std::move(tracker)) {}

    // Failures of the sign-out are thrown (among them emailRequiredForLogout,
    // accountDeletionPending and sessionChanged) and announce nothing.
    QCoro::Task<void> operator()() const;

private:
    AuthRepository* auth_;
    std::shared_ptr<DisconnectVPNUseCase> disconnect_;
    TelemetryRepository* telemetry_;
    Sleeper* sleeper_;
    SessionEvents* events_;
    AccountTerminationTracker tracker_;
};

}  // namespace qiv
