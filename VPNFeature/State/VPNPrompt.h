#pragma once

#include "ShellFeature/Modal/ShellModalClass.h"
#include "VPNFeature/State/PendingPin.h"

#include <QtCore/QString>

namespace qiv {

// The prompts of the VPN feature, shown one at a time by the VPN model.
// Every one takes the window-modal class `Connection`.
class VPNPrompt {
public:
    // Declaration order is part of the API.
    enum class Kind {
        PinnedServerProblem,  // title: a connect to the pinned place failed
        Reconnect,            // pending: a pin change asked for while connected
        AuthorizationGuide,   // the VPN permission guide; the one decision prompt
        ConnectionInvalid,    // the connection became invalid; answering connects again
        IPProtection,         // the IP-protection explanation
    };

    static VPNPrompt pinnedServerProblem(QString title) {
        VPNPrompt prompt(Kind::PinnedServerProblem);
        prompt.title_ = std::move(title);
        return prompt;
    }
    static VPNPrompt reconnect(PendingPin pending) {
        VPNPrompt prompt(Kind::Reconnect);
        prompt.pending_ = std::move(pending);
        return prompt;
    }
    static VPNPrompt authorizationGuide() { return VPNPrompt(Kind::AuthorizationGuide); }
    static VPNPrompt connectionInvalid() { return VPNPrompt(Kind::ConnectionInvalid); }
    static VPNPrompt ipProtection() { return VPNPrompt(Kind::IPProtection); }

    Kind kind() const noexcept { return kind_; }
    // PinnedServerProblem's title; empty otherwise.
    const QString& title() const noexcept { return title_; }
    // Reconnect's pending pin; empty otherwise.
    const std::optional<PendingPin>& pending() const noexcept { return pending_; }

    // Identity for lists and presentation ("pinned:<title>", "reconnect:<title>",
    // "authorization", "connection_invalid", "ip_protection").
    QString id() const;
    ShellModalClass modalClass() const noexcept { return ShellModalClass::Connection; }
    // Only the connection-invalid prompt is presented in place.
    bool presentsInPlace() const noexcept { return kind_ == Kind::ConnectionInvalid; }

    bool operator==(const VPNPrompt&) const = default;

private:
    explicit VPNPrompt(Kind kind) : kind_(kind) {}

    Kind kind_;
    QString title_;
    std::optional<PendingPin> pending_;
};

}  // namespace qiv
