#pragma once

#include <string>
#include <utility>

namespace qiv {

// Whether the system lets the tunnel program run: installed, approved, or why not.
class SystemExtensionApproval {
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
    SystemExtensionApproval() = default;

    static SystemExtensionApproval failed(std::string text) { return {Kind::Failed, std::move(text)}; }
    static SystemExtensionApproval unknown() { return {Kind::Unknown, {}}; }
    static SystemExtensionApproval notInstalled() { return {Kind::NotInstalled, {}}; }
    static SystemExtensionApproval awaitingApproval() { return {Kind::AwaitingApproval, {}}; }
    static SystemExtensionApproval approved() { return {Kind::Approved, {}}; }
    static SystemExtensionApproval requiresReboot() { return {Kind::RequiresReboot, {}}; }

    Kind kind() const noexcept { return kind_; }
    // Failed's explanation; empty for the other cases.
    const std::string& text() const noexcept { return text_; }

    bool operator==(const SystemExtensionApproval&) const = default;

private:
    SystemExtensionApproval(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_ = Kind::Unknown;
    std::string text_;
};

// What the VPN screens need to know before a connect can work: the tunnel
// program's approval and whether the VPN configuration is installed.
struct TunnelAuthorizationStatus {
    SystemExtensionApproval systemExtension = SystemExtensionApproval::unknown();
    bool vpnConfigurationInstalled = false;

    static TunnelAuthorizationStatus unknown() { return {}; }
    bool isComplete() const {
        return systemExtension.kind() == SystemExtensionApproval::Kind::Approved && vpnConfigurationInstalled;
    }

    bool operator==(const TunnelAuthorizationStatus&) const = default;
};

}  // namespace qiv
