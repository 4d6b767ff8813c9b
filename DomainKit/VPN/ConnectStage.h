#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/TunnelProfile.h"

#include <optional>

namespace qiv {

// The user step a connect waits on.
enum class ConnectUserStep {
    PermissionPrompt,  // the application's own permission explanation is asked
    SystemPermission,  // the system's VPN permission dialog is up
};

// The progress of one connect attempt, reported to the caller as it happens.
class ConnectStage {
public:
    // Declaration order is part of the API.
    enum class Kind {
        Preparing,     // t0: the start time of the attempt
        AwaitingUser,  // userStep
        Retrying,      // attempt of maxAttempts
        NodeAssigned,  // node and routingMode
    };

    static ConnectStage preparing(Date t0) {
        ConnectStage stage(Kind::Preparing);
        stage.t0_ = t0;
        return stage;
    }
    static ConnectStage awaitingUser(ConnectUserStep step) {
        ConnectStage stage(Kind::AwaitingUser);
        stage.userStep_ = step;
        return stage;
    }
    static ConnectStage retrying(int attempt, int maxAttempts) {
        ConnectStage stage(Kind::Retrying);
        stage.attempt_ = attempt;
        stage.maxAttempts_ = maxAttempts;
        return stage;
    }
    static ConnectStage nodeAssigned(Node node, TunnelProfile::RoutingMode routingMode) {
        ConnectStage stage(Kind::NodeAssigned);
        stage.node_ = std::move(node);
        stage.routingMode_ = routingMode;
        return stage;
    }

    Kind kind() const noexcept { return kind_; }
    // Each accessor answers the empty value for a case without that field.
    std::optional<Date> t0() const noexcept { return t0_; }
    std::optional<ConnectUserStep> userStep() const noexcept { return userStep_; }
    int attempt() const noexcept { return attempt_; }
    int maxAttempts() const noexcept { return maxAttempts_; }
    const std::optional<Node>& node() const noexcept { return node_; }
    std::optional<TunnelProfile::RoutingMode> routingMode() const noexcept { return routingMode_; }

    bool operator==(const ConnectStage&) const = default;

private:
    explicit ConnectStage(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<Date> t0_;
    std::optional<ConnectUserStep> userStep_;
    int attempt_ = 0;
    int maxAttempts_ = 0;
    std::optional<Node> node_;
    std::optional<TunnelProfile::RoutingMode> routingMode_;
};

}  // namespace qiv
