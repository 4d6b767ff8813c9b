#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/AccountDeletionStatus.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/AccountTerminationTracker.h"
#include "DomainKit/Account/SessionEvents.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/DisconnectVPNUseCase.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace qiv {

// Deletes the signed-in account: the tunnel is brought down first, buffered
// telemetry is sent within a bounded wait, and a deletion that took effect is
// announced on the session events. A deletion whose result is unknown stays
// pending until it is confirmed.
class DeleteAccountUseCase {
public:
    static constexpr double eventFlushTimeout = 3.0;  // seconds

    DeleteAccountUseCase(AccountRepository& account, std::shared_ptr<DisconnectVPNUseCase> disconnect,
                         TelemetryRepository& telemetry, Sleeper& sleeper, SessionEvents& events,
                         AccountTerminationTracker tracker = {})
        : account_(&account),
          disconnect_(std::move(disconnect)),
          telemetry_(&telemetry),
          sleeper_(&sleeper),
          events_(&events),
          tracker_(std::move(tracker)) {}

    QCoro::Task<AccountDeletionStatus> operator()() const;
    // A deletion was asked for on this computer and its result is not settled.
    QCoro::Task<bool> hasPendingDeletion() const;
    // The stored notice, handed out once.
    QCoro::Task<std::optional<AccountDeletionNotice>> takeDeletionNotice() const;
    // Asks the backend whether the pending deletion took effect.
    QCoro::Task<AccountDeletionStatus> confirmPendingDeletion(CancelToken token = {}) const;

private:
    AccountRepository* account_;
    std::shared_ptr<DisconnectVPNUseCase> disconnect_;
    TelemetryRepository* telemetry_;
    Sleeper* sleeper_;
    SessionEvents* events_;
    AccountTerminationTracker tracker_;
};

}  // namespace qiv
