#pragma once

#include "DomainKit/VPN/ConnectStage.h"

namespace qiv {

// Where the connection stands: idle, on the way up (awaiting the user,
// retrying on another node, preparing, connecting), up (connected,
// reasserting) or going down.
class VPNConnectionPhase {
public:
    // Declaration order is part of the API.
    enum class Kind { AwaitingUser, Retrying, Idle, Preparing, Connecting, Connected, Reasserting, Disconnecting };

    static VPNConnectionPhase awaitingUser(ConnectUserStep step) {
        return VPNConnectionPhase(Kind::AwaitingUser, step, 0);
    }
    static VPNConnectionPhase retrying(int attempt) {
        return VPNConnectionPhase(Kind::Retrying, ConnectUserStep::PermissionPrompt, attempt);
    }
    static VPNConnectionPhase idle() { return VPNConnectionPhase(Kind::Idle); }
    static VPNConnectionPhase preparing() { return VPNConnectionPhase(Kind::Preparing); }
    static VPNConnectionPhase connecting() { return VPNConnectionPhase(Kind::Connecting); }
    static VPNConnectionPhase connected() { return VPNConnectionPhase(Kind::Connected); }
    static VPNConnectionPhase reasserting() { return VPNConnectionPhase(Kind::Reasserting); }
    static VPNConnectionPhase disconnecting() { return VPNConnectionPhase(Kind::Disconnecting); }

    Kind kind() const noexcept { return kind_; }
    // AwaitingUser's step; PermissionPrompt for the other cases.
    ConnectUserStep userStep() const noexcept { return step_; }
    // Retrying's attempt number; 0 for the other cases.
    int retryAttempt() const noexcept { return retry_; }
    // Awaiting the user, retrying, preparing or connecting.
    bool isConnecting() const noexcept {
        return kind_ == Kind::AwaitingUser || kind_ == Kind::Retrying || kind_ == Kind::Preparing ||
               kind_ == Kind::Connecting;
    }
    bool is(Kind kind) const noexcept { return kind_ == kind; }

    bool operator==(const VPNConnectionPhase&) const = default;

private:
    explicit VPNConnectionPhase(Kind kind, ConnectUserStep step = ConnectUserStep::PermissionPrompt, int retry = 0)
        : kind_(kind), step_(step), retry_(retry) {}

    Kind kind_;
    ConnectUserStep step_;
    int retry_;
};

}  // namespace qiv
