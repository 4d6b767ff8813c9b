#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/VPN/NodeRepository.h"
#include "DomainKit/VPN/VPNController.h"

#include <QCoro/QCoroTask>

namespace qiv {

// Fetches a fresh profile for the running connection, asked as the running one
// was (pinned or automatic), and hands it to the tunnel without a restart.
// When it runs is TunnelRenewalScheduler's to decide.
class RenewTunnelProfileUseCase {
public:
    enum class Outcome {
        Renewed,
        NotConnected,  // no tunnel, or not connected
        OtherAccount,  // the tunnel runs for another account (or says for none)
        NodeChanged,   // the backend chose another node: only a reconnect can move there
        NotApplied,    // the tunnel refused it (its generation moved on meanwhile)
    };

    RenewTunnelProfileUseCase(AccountRepository& account, NodeRepository& nodes, VPNController& controller)
        : account_(account), nodes_(nodes), controller_(controller) {}

    // Renews only for the account and the tunnel generation read at the start:
    // the profile is asked for that account, and the tunnel applies it only
    // while that generation still runs. Throws DomainError when a request
    // fails, CancelledError once `token` is cancelled.
    QCoro::Task<Outcome> operator()(CancelToken token = {});

private:
    AccountRepository& account_;
    NodeRepository& nodes_;
    VPNController& controller_;
};

// Brings what runs in line with the signed-in account: a tunnel left running
// for another account (or for no known account) is brought down.
class ReconcileTunnelAccountUseCase {
public:
    explicit ReconcileTunnelAccountUseCase(VPNController& controller) : controller_(controller) {}

    // `accountId` none: nobody is signed in. True when a tunnel was brought down.
    QCoro::Task<bool> operator()(std::optional<std::string> accountId);

private:
    VPNController& controller_;
};

}  // namespace qiv
