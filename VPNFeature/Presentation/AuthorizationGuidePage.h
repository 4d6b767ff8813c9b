#pragma once

namespace qiv {

// Which page of the authorization guide to show; `waiting` while the system's
// authorization is being waited for.
class AuthorizationGuidePage {
public:
    // Declaration order is part of the API.
    enum class Kind { TunnelProgram, VpnConfiguration, MoveToApplications };

    static AuthorizationGuidePage tunnelProgram(bool waiting) { return {Kind::TunnelProgram, waiting}; }
    static AuthorizationGuidePage vpnConfiguration(bool waiting) { return {Kind::VpnConfiguration, waiting}; }
    static AuthorizationGuidePage moveToApplications() { return {Kind::MoveToApplications, false}; }

    Kind kind() const noexcept { return kind_; }
    bool waiting() const noexcept { return waiting_; }

    bool operator==(const AuthorizationGuidePage&) const = default;

private:
    AuthorizationGuidePage(Kind kind, bool waiting) : kind_(kind), waiting_(waiting) {}

    Kind kind_;
    bool waiting_;
};

}  // namespace qiv
