#include "DomainKit/DomainError.h"

#include <utility>

namespace qiv {

struct DomainError::Payload {
    std::optional<std::int64_t> retryAfter{};
    std::optional<std::string> reason{};
    // The message of validation, business and server; the detail of
    // vpnConfigurationFailed and tunnelConnectFailed; unknown's description.
    std::string text{};
    std::optional<std::int64_t> serverCode{};
    std::optional<SessionRecoveryReason> recoveryReason{};
    // validation: follows from the text.
    std::optional<CredentialProblem> credentialProblem{};
    // Derived from the fields above once, so what() can hand out its buffer.
    std::string userMessage{};

    bool sameFields(const Payload& other) const {
        return retryAfter == other.retryAfter && reason == other.reason && text == other.text &&
               serverCode == other.serverCode && recoveryReason == other.recoveryReason &&
               credentialProblem == other.credentialProblem;
    }
};

namespace {

// What wrap() records for a failure that has no description of its own.
constexpr const char* nonStandardFailureText = "未知类型的异常";

const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

struct FixedTexts {
    const char* message;
    const char* code;
};

// Messages and codes of the payload-free cases; the payload cases answer nullptr.
FixedTexts fixedTexts(DomainError::Kind kind) {
    using Kind = DomainError::Kind;
    switch (kind) {
        case Kind::RateLimited:
        case Kind::Validation:
        case Kind::AccountDeletionDeviceRevoked:
        case Kind::Business:
        case Kind::Server:
        case Kind::VpnConfigurationFailed:
        case Kind::TunnelConnectFailed:
        case Kind::Unknown: break;
        case Kind::Network: return {"网络连接失败，请检查网络后重试", "network"};
        case Kind::Unauthenticated: return {"请先登录", "unauthenticated"};
        case Kind::SessionExpired: return {"登录已失效，请重新登录", "session_expired"};
        case Kind::DeviceRevoked: return {"本机已下线（账号可能已在其他设备登录），请重新登录", "device_revoked"};
        case Kind::AccountBanned: return {"账号已被封禁，如有疑问请联系客服", "account_banned"};
        case Kind::UpgradeRequired: return {"当前版本过低，请升级到最新版本", "upgrade_required"};
        case Kind::DeviceIdentityUnavailable:
            // The device identity sits in the desktop's keyring, which may be locked.
            return {"暂时无法读取本机设备身份，请解锁系统密钥环后重试", "device_identity_unavailable"};
        case Kind::SessionChanged: return {"账号状态已变化，本次操作未完成，请重试", "session_changed"};
        // The numeric codes are those of the server conditions these cases stand for.
        case Kind::EmailAlreadyBound: return {"该账号已绑定邮箱", "3008"};
        case Kind::DeviceAlreadyRegistered: return {"该设备已有账号，请使用邮箱登录", "3009"};
        case Kind::EmailRequiredForLogout: return {"请先绑定邮箱再退出登录，以免无法找回账号", "3010"};
        case Kind::AccountDeletionNotCompleted: return {"账号删除未生效，请重试", "deletion_not_completed"};
        case Kind::AccountDeletionUnconfirmed: return {"删除结果无法确认，请重试", "deletion_unconfirmed"};
        case Kind::AccountDeletionPending: return {"账号删除结果待确认，请稍后重试", "deletion_pending"};
        case Kind::PinnedNodeUnavailable: return {"固定的服务器暂不可用，请改选或自动连接", "3307"};
        case Kind::NoPinnedNode: return {"尚未固定服务器", "3308"};
        case Kind::PinnedNodeUnreachable:
            return {"固定的服务器暂时连不上，请改选其他服务器或本次自动连接", "pinned_node_unreachable"};
        case Kind::Decoding: return {"数据解析失败，请稍后重试", "decoding"};
        case Kind::VpnPermissionDenied: return {"需要允许添加 VPN 配置才能连接", "vpn_permission_denied"};
    }
    return {nullptr, nullptr};
}

const char* recoveryMessage(SessionRecoveryReason reason) {
    switch (reason) {
        case SessionRecoveryReason::DeviceRevoked: return "本机已下线，账号未删除，请重新登录后再删除";
        case SessionRecoveryReason::SignedInElsewhere: return "账号已在其他设备登录，本机已下线，账号未删除";
        case SessionRecoveryReason::RemovedFromAccount: return "本机已被移出账号，账号未删除";
        case SessionRecoveryReason::ReboundToOtherAccount: return "本机已登录其他账号，账号未删除";
        case SessionRecoveryReason::TokenReused: return "登录已失效，账号未删除，请重新登录后再删除";
        case SessionRecoveryReason::SignedOut: return "本机已退出登录，账号未删除";
        case SessionRecoveryReason::AccountDeleted: return "账号已删除";
        case SessionRecoveryReason::DeviceAlreadyRegistered: return "这台电脑正被其他账号使用，账号未删除";
    }
    return "";
}

// The message of a payload case. Emptiness means no characters at all: a
// message of blanks is shown as it is.
std::string payloadMessage(DomainError::Kind kind, std::optional<std::int64_t> retryAfter, const std::string& text,
                           std::optional<SessionRecoveryReason> recoveryReason) {
    using Kind = DomainError::Kind;
    switch (kind) {
        case Kind::RateLimited:
            // The reason word plays no part; a wait below one second is no wait.
            if (retryAfter && *retryAfter >= 1) {
                return "操作过于频繁，请 " + std::to_string(*retryAfter) + " 秒后再试";
            }
            return "操作过于频繁，请稍后再试";
        case Kind::Validation: return text.empty() ? "输入内容不正确" : text;
        case Kind::AccountDeletionDeviceRevoked: return recoveryReason ? recoveryMessage(*recoveryReason) : "";
        case Kind::Business: return text.empty() ? "操作失败，请稍后重试" : text;
        case Kind::Server: return text.empty() ? "服务暂时不可用，请稍后再试" : text;
        case Kind::VpnConfigurationFailed:
            // A connect time-out is shown on its own; it is checked before emptiness.
            if (text == DomainError::connectTimeoutDetail) {
                return text;
            }
            return text.empty() ? "VPN 启动失败，请稍后重试" : "VPN 启动失败：" + text;
        case Kind::TunnelConnectFailed: return text.empty() ? "节点暂时连不上，请稍后重试" : "节点暂时连不上：" + text;
        case Kind::Unknown:
            // The wrapped failure's description is for logs, never for the user.
            return "发生未知错误，请稍后重试";
        default: return fixedTexts(kind).message;
    }
}

}  // namespace

DomainError DomainError::withPayload(Kind kind, Payload&& payload) {
    payload.userMessage = payloadMessage(kind, payload.retryAfter, payload.text, payload.recoveryReason);
    DomainError error(kind);
    error.payload_ = std::make_shared<const Payload>(std::move(payload));
    return error;
}

DomainError DomainError::rateLimited(std::optional<std::int64_t> retryAfter, std::optional<std::string> reason) {
    return withPayload(Kind::RateLimited, {.retryAfter = retryAfter, .reason = std::move(reason)});
}

DomainError DomainError::validation(std::string message, std::optional<std::string> reason) {
    std::optional<CredentialProblem> problem = CredentialProblem::fromText(message);
    return withPayload(Kind::Validation,
                       {.reason = std::move(reason), .text = std::move(message), .credentialProblem = problem});
}

DomainError DomainError::validation(CredentialProblem problem) {
    return withPayload(Kind::Validation, {.text = problem.text(), .credentialProblem = problem});
}

DomainError DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason reason) {
    return withPayload(Kind::AccountDeletionDeviceRevoked, {.recoveryReason = reason});
}

DomainError DomainError::business(std::int64_t code, std::string message) {
    return withPayload(Kind::Business, {.text = std::move(message), .serverCode = code});
}

DomainError DomainError::server(std::int64_t code, std::string message) {
    return withPayload(Kind::Server, {.text = std::move(message), .serverCode = code});
}

DomainError DomainError::vpnConfigurationFailed(std::string detail) {
    return withPayload(Kind::VpnConfigurationFailed, {.text = std::move(detail)});
}

DomainError DomainError::tunnelConnectFailed(std::string detail) {
    return withPayload(Kind::TunnelConnectFailed, {.text = std::move(detail)});
}

DomainError DomainError::unknown(std::string description) {
    return withPayload(Kind::Unknown, {.text = std::move(description)});
}

DomainError DomainError::wrap(std::exception_ptr failure) {
    if (!failure) {
        return unknown(nonStandardFailureText);
    }
    try {
        std::rethrow_exception(failure);
    } catch (const DomainError& error) {
        return error;
    } catch (const std::exception& error) {
        return unknown(error.what());
    } catch (...) {
        return unknown(nonStandardFailureText);
    }
}

std::optional<std::int64_t> DomainError::retryAfter() const noexcept {
    return payload_ ? payload_->retryAfter : std::nullopt;
}

const std::optional<std::string>& DomainError::reason() const noexcept {
    static const std::optional<std::string> none;
    return payload_ ? payload_->reason : none;
}

const std::string& DomainError::message() const noexcept {
    switch (kind_) {
        case Kind::Validation:
        case Kind::Business:
        case Kind::Server: return payload_->text;
        default: return emptyText();
    }
}

std::optional<CredentialProblem> DomainError::credentialProblem() const noexcept {
    return payload_ ? payload_->credentialProblem : std::nullopt;
}

std::optional<std::int64_t> DomainError::serverCode() const noexcept {
    return payload_ ? payload_->serverCode : std::nullopt;
}

std::optional<SessionRecoveryReason> DomainError::recoveryReason() const noexcept {
    return payload_ ? payload_->recoveryReason : std::nullopt;
}

const std::string& DomainError::detail() const noexcept {
    switch (kind_) {
        case Kind::VpnConfigurationFailed:
        case Kind::TunnelConnectFailed:
        case Kind::Unknown: return payload_->text;
        default: return emptyText();
    }
}

std::string DomainError::userMessage() const {
    return what();
}

std::string DomainError::code() const {
    switch (kind_) {
        case Kind::RateLimited: return "rate_limited";
        case Kind::Validation: return "validation";
        case Kind::AccountDeletionDeviceRevoked: return "deletion_device_revoked";
        case Kind::Business:
        case Kind::Server: return std::to_string(payload_->serverCode.value_or(0));
        case Kind::VpnConfigurationFailed: return "vpn_configuration_failed";
        case Kind::TunnelConnectFailed: return "tunnel_connect_failed";
        case Kind::Unknown: return "unknown";
        default: return fixedTexts(kind_).code;
    }
}

std::optional<std::string> DomainError::presentableMessage() const {
    if (isSilent()) {
        return std::nullopt;
    }
    return userMessage();
}

bool DomainError::requiresRelogin() const noexcept {
    switch (kind_) {
        case Kind::Unauthenticated:
        case Kind::SessionExpired:
        case Kind::DeviceRevoked:
        case Kind::AccountBanned: return true;
        default: return false;
    }
}

const char* DomainError::what() const noexcept {
    return payload_ ? payload_->userMessage.c_str() : fixedTexts(kind_).message;
}

bool DomainError::operator==(const DomainError& other) const noexcept {
    if (kind_ != other.kind_) {
        return false;
    }
    if (payload_ == other.payload_) {
        return true;
    }
    return payload_ && other.payload_ && payload_->sameFields(*other.payload_);
}

}  // namespace qiv
