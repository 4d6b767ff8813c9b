#pragma once

#include "DomainKit/Account/CredentialProblem.h"
#include "DomainKit/Account/SessionRecoveryReason.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The one error that crosses every layer: use cases throw it, the data layer
// maps transport and server failures to it, screens show its userMessage().
//
// An immutable value. Payload cases share one heap block, so copying is a
// reference-count increment and never throws, as an exception's copy must not.
class DomainError : public std::exception {
public:
    // Payload cases first, then the payload-free ones; the order is part of the API.
    enum class Kind {
        RateLimited,
        Validation,
        AccountDeletionDeviceRevoked,
        Business,
        Server,
        VpnConfigurationFailed,
        TunnelConnectFailed,
        Unknown,
        Network,
        Unauthenticated,
        SessionExpired,
        DeviceRevoked,
        AccountBanned,
        UpgradeRequired,
        DeviceIdentityUnavailable,
        SessionChanged,
        EmailAlreadyBound,
        DeviceAlreadyRegistered,
        EmailRequiredForLogout,
        AccountDeletionNotCompleted,
        AccountDeletionUnconfirmed,
        AccountDeletionPending,
        PinnedNodeUnavailable,
        NoPinnedNode,
        PinnedNodeUnreachable,
        Decoding,
        VpnPermissionDenied,
    };

    // The connect use case and the tunnel layer report their connect time-outs
    // as vpnConfigurationFailed with exactly this detail.
    static constexpr const char* connectTimeoutDetail = "连接超时，请稍后重试";

    // Payload cases.
    static DomainError rateLimited(std::optional<std::int64_t> retryAfter = {}, std::optional<std::string> reason = {});
    // A message that is one of the credential rules' problem texts (the server
    // sends them back as they are) carries that problem, as the overload below does.
    static DomainError validation(std::string message, std::optional<std::string> reason = {});
    // A credential rule's problem, with its text as the message.
    static DomainError validation(CredentialProblem problem);
    static DomainError accountDeletionDeviceRevoked(SessionRecoveryReason reason);
    static DomainError business(std::int64_t code, std::string message);
    static DomainError server(std::int64_t code, std::string message);
    static DomainError vpnConfigurationFailed(std::string detail);
    static DomainError tunnelConnectFailed(std::string detail);
    static DomainError unknown(std::string description);

    // Payload-free cases.
    static DomainError network() { return DomainError(Kind::Network); }
    static DomainError unauthenticated() { return DomainError(Kind::Unauthenticated); }
    static DomainError sessionExpired() { return DomainError(Kind::SessionExpired); }
    static DomainError deviceRevoked() { return DomainError(Kind::DeviceRevoked); }
    static DomainError accountBanned() { return DomainError(Kind::AccountBanned); }
    static DomainError upgradeRequired() { return DomainError(Kind::UpgradeRequired); }
    static DomainError deviceIdentityUnavailable() { return DomainError(Kind::DeviceIdentityUnavailable); }
    static DomainError sessionChanged() { return DomainError(Kind::SessionChanged); }
    static DomainError emailAlreadyBound() { return DomainError(Kind::EmailAlreadyBound); }
    static DomainError deviceAlreadyRegistered() { return DomainError(Kind::DeviceAlreadyRegistered); }
    static DomainError emailRequiredForLogout() { return DomainError(Kind::EmailRequiredForLogout); }
    static DomainError accountDeletionNotCompleted() { return DomainError(Kind::AccountDeletionNotCompleted); }
    static DomainError accountDeletionUnconfirmed() { return DomainError(Kind::AccountDeletionUnconfirmed); }
    static DomainError accountDeletionPending() { return DomainError(Kind::AccountDeletionPending); }
    static DomainError pinnedNodeUnavailable() { return DomainError(Kind::PinnedNodeUnavailable); }
    static DomainError noPinnedNode() { return DomainError(Kind::NoPinnedNode); }
    static DomainError pinnedNodeUnreachable() { return DomainError(Kind::PinnedNodeUnreachable); }
    static DomainError decoding() { return DomainError(Kind::Decoding); }
    static DomainError vpnPermissionDenied() { return DomainError(Kind::VpnPermissionDenied); }

    // Any failure in, a DomainError out: a DomainError is returned unchanged,
    // anything else becomes `unknown` carrying the failure's own description.
    static DomainError wrap(std::exception_ptr failure);

    Kind kind() const noexcept { return kind_; }

    // Payload accessors; each answers the empty value for a case without that field.
    // rateLimited
    std::optional<std::int64_t> retryAfter() const noexcept;
    // rateLimited, validation: the server's reason word
    const std::optional<std::string>& reason() const noexcept;
    // validation, business, server
    const std::string& message() const noexcept;
    // validation: the credential rule's problem, which names the form field it concerns
    std::optional<CredentialProblem> credentialProblem() const noexcept;
    // business, server: the server's error code
    std::optional<std::int64_t> serverCode() const noexcept;
    // accountDeletionDeviceRevoked
    std::optional<SessionRecoveryReason> recoveryReason() const noexcept;
    // vpnConfigurationFailed, tunnelConnectFailed; for unknown, the wrapped failure's description
    const std::string& detail() const noexcept;

    // The Chinese text for the user.
    std::string userMessage() const;
    // The stable machine word (telemetry "error_code", logs, diagnostics).
    std::string code() const;
    // Only sessionChanged: the operation was overtaken by a change of account; screens stay quiet.
    bool isSilent() const noexcept { return kind_ == Kind::SessionChanged; }
    // Nothing for a silent error, otherwise userMessage().
    std::optional<std::string> presentableMessage() const;
    bool requiresRelogin() const noexcept;
    // A failure after which the connect use case may try another node.
    bool isNodeConnectFailure() const noexcept { return kind_ == Kind::TunnelConnectFailed; }
    // The description shown for a thrown error: always userMessage().
    std::optional<std::string> errorDescription() const { return userMessage(); }

    // userMessage() as UTF-8.
    const char* what() const noexcept override;

    // Same case and every payload field equal (absent equals only absent).
    bool operator==(const DomainError& other) const noexcept;

private:
    struct Payload;

    explicit DomainError(Kind kind) noexcept : kind_(kind) {}
    // A payload case, with its message computed once.
    static DomainError withPayload(Kind kind, Payload&& payload);

    Kind kind_;
    std::shared_ptr<const Payload> payload_;  // null for the payload-free cases
};

}  // namespace qiv
