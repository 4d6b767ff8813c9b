#pragma once

#include <string>
#include <utility>

namespace qiv {

// Whether the system lets the tunnel program run: installed, approved, or why not.
class TunnelProgramApproval {
public:
    // Declaration order is part of the API.
    enum class Kind {
        Failed,  // with the explanation for the user
        Unknown,
        NotInstalled,
        AwaitingApproval,
        Approved,
        RequiresReboot,
    };

    // Unknown.
    TunnelProgramApproval() = default;

    static TunnelProgramApproval failed(std::string text) { return {Kind::Failed, std::move(text)}; }
    static TunnelProgramApproval unknown() { return {Kind::Unknown, {}}; }
    static TunnelProgramApproval notInstalled() { return {Kind::NotInstalled, {}}; }
    static TunnelProgramApproval awaitingApproval() { return {Kind::AwaitingApproval, {}}; }
    static TunnelProgramApproval approved() { return {Kind::Approved, {}}; }
    static TunnelProgramApproval requiresReboot() { return {Kind::RequiresReboot, {}}; }

    Kind kind() const noexcept { return kind_; }
    // Failed's explanation; empty for the other cases.
    const std::string& text() const noexcept { return text_; }

    bool operator==(const TunnelProgramApproval&) const = default;

private:
    TunnelProgramApproval(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_ = Kind::Unknown;
    std::string text_;
};

// What the VPN screens need to know before a connect can work: the tunnel
// program's approval and whether the VPN configuration is installed.
struct TunnelAuthorizationStatus {
    TunnelProgramApproval tunnelProgram = TunnelProgramApproval::unknown();
    bool vpnConfigurationInstalled = false;

    static TunnelAuthorizationStatus unknown() { return {}; }
    bool isComplete() const {
        return tunnelProgram.kind() == TunnelProgramApproval::Kind::Approved && vpnConfigurationInstalled;
    }

    bool operator==(const TunnelAuthorizationStatus&) const = default;
};

}  // namespace qiv
