#include "DataKit/API/APIErrorCode.h"

#include "CoreKit/WordTable.h"
#include "DataKit/API/Endpoint.h"
#include "DomainKit/Account/SessionEvents.h"
#include "CoreKit/Unicode.h"

#include <array>
#include <charconv>
#include <utility>

namespace qiv {
namespace {

// How a row's domain error is made.
enum class Maps {
    Unknown,      // unknown with the row's error text
    Validation,   // validation with the row's message, no reason
    Business,     // business with the row's code and message
    Server,       // server with the row's code and error text
    RateLimited,  // rate-limited with the given wait, no reason
    Fixed,        // the payload-free case of `fixed`
};

// What the send does about the code, and the session event when it clears the session for it.
struct Reaction {
    APISendReaction send;
    std::optional<SessionInvalidationReason> invalidation;
};

constexpr Reaction fail{APISendReaction::Fail, std::nullopt};
// 2000 to 2002: a renewed token may still be accepted, so the send tries one refresh first.
constexpr Reaction refreshOrExpire{APISendReaction::RefreshThenInvalidate, SessionInvalidationReason::SessionExpired};
constexpr Reaction expire{APISendReaction::Invalidate, SessionInvalidationReason::SessionExpired};
constexpr Reaction revoke{APISendReaction::Invalidate, SessionInvalidationReason::DeviceRevoked};
constexpr Reaction ban{APISendReaction::Invalidate, SessionInvalidationReason::AccountBanned};
constexpr Reaction syncClock{APISendReaction::ResendAfterClockSync, std::nullopt};
constexpr Reaction newNonce{APISendReaction::ResendWithNewNonce, std::nullopt};

struct Row {
    APIErrorCode code;
    const char* key;
    APIClientAction action;
    Reaction reaction;
    Maps maps;
    const char* message;
    const char* errorText = nullptr;   // Unknown and Server
    DomainError (*fixed)() = nullptr;  // Fixed
};

constexpr const char* upgradeToRetry = "请求异常，请升级到最新版本后重试";
constexpr const char* verificationFailed = "请求校验失败，请稍后重试";
constexpr const char* serviceUnavailable = "服务暂时不可用，请稍后再试";

using C = APIErrorCode;
using A = APIClientAction;

const Row rows[] = {
    {C::Ok, "OK", A::None, fail, Maps::Unknown, "ok", "code=0 不是错误"},
    {C::InvalidArgument, "INVALID_ARGUMENT", A::ShowMessage, fail, Maps::Validation, "请求参数不合法"},
    {C::InvalidJSON, "INVALID_JSON", A::ReportBug, fail, Maps::Server, "请求体不是合法 JSON", upgradeToRetry},
    {C::ValidationFailed, "VALIDATION_FAILED", A::ShowMessage, fail, Maps::Validation, "字段校验失败"},
    {C::MissingClientHeaders, "MISSING_CLIENT_HEADERS", A::ReportBug, fail, Maps::Server, "缺少客户端公共请求头",
     upgradeToRetry},
    {C::PayloadTooLarge, "PAYLOAD_TOO_LARGE", A::ReportBug, fail, Maps::Server, "请求体过大", upgradeToRetry},
    {C::Unauthenticated, "UNAUTHENTICATED", A::GotoLogin, refreshOrExpire, Maps::Fixed, "未登录", nullptr,
     &DomainError::unauthenticated},
    {C::AccessTokenExpired, "ACCESS_TOKEN_EXPIRED", A::RefreshAndRetry, refreshOrExpire, Maps::Fixed, "访问令牌已过期",
     nullptr, &DomainError::sessionExpired},
    {C::AccessTokenInvalid, "ACCESS_TOKEN_INVALID", A::GotoLogin, refreshOrExpire, Maps::Fixed, "访问令牌无效", nullptr,
     &DomainError::sessionExpired},
    {C::RefreshTokenInvalid, "REFRESH_TOKEN_INVALID", A::GotoLogin, expire, Maps::Fixed, "登录已失效，请重新登录",
     nullptr, &DomainError::sessionExpired},
    {C::SignatureRequired, "SIGNATURE_REQUIRED", A::ReportBug, fail, Maps::Server, "缺少签名", verificationFailed},
    {C::SignatureInvalid, "SIGNATURE_INVALID", A::GotoLogin, expire, Maps::Fixed, "签名无效", nullptr,
     &DomainError::sessionExpired},
    {C::TimestampOutOfRange, "TIMESTAMP_OUT_OF_RANGE", A::SyncClockAndRetry, syncClock, Maps::Server,
     "设备时间偏差过大", "设备时间偏差过大，请校准系统时间后重试"},
    {C::NonceReplayed, "NONCE_REPLAYED", A::RetryWithNewNonce, newNonce, Maps::Server, "重复请求", verificationFailed},
    {C::DeviceRevoked, "DEVICE_REVOKED", A::GotoLogin, revoke, Maps::Fixed,
     "本机已下线（账号可能已在其他设备登录），请重新登录", nullptr, &DomainError::deviceRevoked},
    {C::AccountBanned, "ACCOUNT_BANNED", A::ShowMessageAndLogout, ban, Maps::Fixed, "账号已被封禁", nullptr,
     &DomainError::accountBanned},
    {C::PermissionDenied, "PERMISSION_DENIED", A::ShowMessage, fail, Maps::Business, "无权限"},
    {C::RateLimited, "RATE_LIMITED", A::BackoffRetry, fail, Maps::RateLimited, "操作过于频繁，请稍后再试"},
    {C::ClientUpgradeRequired, "CLIENT_UPGRADE_REQUIRED", A::ForceUpgrade, fail, Maps::Fixed, "当前版本过低，请升级",
     nullptr, &DomainError::upgradeRequired},
    {C::EmailAlreadyRegistered, "EMAIL_ALREADY_REGISTERED", A::ShowMessage, fail, Maps::Business, "该邮箱已注册"},
    {C::InvalidCredentials, "INVALID_CREDENTIALS", A::ShowMessage, fail, Maps::Business, "邮箱或密码错误"},
    {C::RegistrationClosed, "REGISTRATION_CLOSED", A::ShowMessage, fail, Maps::Business, "暂未开放注册"},
    {C::DeviceLimitReached, "DEVICE_LIMIT_REACHED", A::ShowMessage, fail, Maps::Business, "登录设备数已达上限"},
    {C::DeviceNotFound, "DEVICE_NOT_FOUND", A::Reload, fail, Maps::Business, "设备不存在"},
    {C::CannotKickCurrentDevice, "CANNOT_KICK_CURRENT_DEVICE", A::ShowMessage, fail, Maps::Business,
     "不能下线当前设备"},
    {C::WeakPassword, "WEAK_PASSWORD", A::ShowMessage, fail, Maps::Business, "密码需 8-64 位且同时包含字母和数字"},
    {C::EmailAlreadyBound, "EMAIL_ALREADY_BOUND", A::ShowMessage, fail, Maps::Fixed, "该账号已绑定邮箱", nullptr,
     &DomainError::emailAlreadyBound},
    {C::DeviceAlreadyRegistered, "DEVICE_ALREADY_REGISTERED", A::GotoLogin, fail, Maps::Fixed,
     "该设备已有账号，请使用邮箱登录", nullptr, &DomainError::deviceAlreadyRegistered},
    {C::EmailRequiredForLogout, "EMAIL_REQUIRED_FOR_LOGOUT", A::BindEmail, fail, Maps::Fixed,
     "请先绑定邮箱再退出登录，以免无法找回账号", nullptr, &DomainError::emailRequiredForLogout},
    {C::OldPasswordIncorrect, "OLD_PASSWORD_INCORRECT", A::ShowMessage, fail, Maps::Business, "当前密码不正确"},
    {C::VerificationCodeInvalid, "VERIFICATION_CODE_INVALID", A::ShowMessage, fail, Maps::Business,
     "验证码不正确或已失效"},
    {C::PasswordNotSet, "PASSWORD_NOT_SET", A::BindEmail, fail, Maps::Fixed, "该账号尚未设置密码，请先绑定邮箱",
     nullptr, &DomainError::emailRequiredForLogout},
    {C::NodeNotFound, "NODE_NOT_FOUND", A::ReloadNodes, fail, Maps::Business, "节点不存在"},
    {C::NoAvailableNode, "NO_AVAILABLE_NODE", A::ShowMessage, fail, Maps::Business, "暂无可用节点"},
    {C::NodeOffline, "NODE_OFFLINE", A::ReloadNodes, fail, Maps::Business, "节点维护中，请切换其他节点"},
    {C::PinnedNodeUnavailable, "PINNED_NODE_UNAVAILABLE", A::ChooseOtherNode, fail, Maps::Fixed,
     "固定的服务器暂不可用，请改选或自动连接", nullptr, &DomainError::pinnedNodeUnavailable},
    {C::NoPinnedNode, "NO_PINNED_NODE", A::ReloadNodes, fail, Maps::Fixed, "尚未固定服务器", nullptr,
     &DomainError::noPinnedNode},
    {C::EventBatchTooLarge, "EVENT_BATCH_TOO_LARGE", A::ReportBug, fail, Maps::Business, "单批事件过多"},
    {C::InviteCodeInvalid, "INVITE_CODE_INVALID", A::ShowMessage, fail, Maps::Business, "邀请码无效"},
    {C::InviteSelfReferral, "INVITE_SELF_REFERRAL", A::ShowMessage, fail, Maps::Business, "不能填写自己的邀请码"},
    {C::InviteAlreadyBound, "INVITE_ALREADY_BOUND", A::ShowMessage, fail, Maps::Business, "已绑定其他邀请人"},
    {C::InviteNotEligible, "INVITE_NOT_ELIGIBLE", A::ShowMessage, fail, Maps::Business, "当前账号不符合绑定邀请的条件"},
    {C::InviteBindWindowExpired, "INVITE_BIND_WINDOW_EXPIRED", A::ShowMessage, fail, Maps::Business,
     "已超过可填写邀请码的期限"},
    {C::InviteCampaignUnavailable, "INVITE_CAMPAIGN_UNAVAILABLE", A::Reload, fail, Maps::Business,
     "邀请活动未开放或已结束"},
    {C::TicketNotFound, "TICKET_NOT_FOUND", A::Reload, fail, Maps::Business, "工单不存在"},
    {C::TicketMessageLimit, "TICKET_MESSAGE_LIMIT", A::ShowMessage, fail, Maps::Business,
     "该工单消息已达上限，请提交新问题"},
    {C::TicketIdempotencyKeyReused, "TICKET_IDEMPOTENCY_KEY_REUSED", A::ReportBug, fail, Maps::Business,
     "同一幂等键的请求内容不同"},
    {C::NoticeNotFound, "NOTICE_NOT_FOUND", A::Reload, fail, Maps::Business, "消息不存在或已下线"},
    {C::InternalError, "INTERNAL", A::RetryLater, fail, Maps::Server, "服务器内部错误", serviceUnavailable},
    {C::ServiceUnavailable, "SERVICE_UNAVAILABLE", A::RetryLater, fail, Maps::Server, "服务暂不可用",
     serviceUnavailable},
    {C::UpstreamTimeout, "UPSTREAM_TIMEOUT", A::RetryLater, fail, Maps::Server, "服务超时", serviceUnavailable},
};

static_assert(std::size(rows) == std::size(allAPIErrorCodes), "one row per code");

const Row* findRow(std::int64_t rawCode) {
    for (const Row& row : rows) {
        if (rawValue(row.code) == rawCode) return &row;
    }
    return nullptr;
}

// Every enumerator has a row (checked by the tests over allAPIErrorCodes).
const Row& rowOf(APIErrorCode code) {
    const Row* row = findRow(rawValue(code));
    return row != nullptr ? *row : rows[0];
}

constexpr WordTable<APIClientAction, 16> actionWords{{{
    {A::None, "none"},
    {A::ShowMessage, "show_message"},
    {A::ReportBug, "report_bug"},
    {A::GotoLogin, "goto_login"},
    {A::RefreshAndRetry, "refresh_and_retry"},
    {A::SyncClockAndRetry, "sync_clock_and_retry"},
    {A::RetryWithNewNonce, "retry_with_new_nonce"},
    {A::ShowMessageAndLogout, "show_message_and_logout"},
    {A::BackoffRetry, "backoff_retry"},
    {A::ForceUpgrade, "force_upgrade"},
    {A::Reload, "reload"},
    {A::ReloadNodes, "reload_nodes"},
    {A::RetryLater, "retry_later"},
    {A::BindEmail, "bind_email"},
    {A::ChooseOtherNode, "choose_other_node"},
    {A::ContactSupport, "contact_support"},
}}};
static_assert(actionWords.isOneToOne());

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string_view toWire(APIClientAction action) {
    return actionWords.word(action);
}

template <>
std::optional<APIClientAction> fromWire<APIClientAction>(std::string_view word) {
    return actionWords.value(word);
}

std::optional<APIErrorCode> apiErrorCode(std::int64_t rawCode) {
    const Row* row = findRow(rawCode);
    if (row == nullptr) return std::nullopt;
    return row->code;
}

std::string_view key(APIErrorCode code) {
    return rowOf(code).key;
}

std::string_view userMessage(APIErrorCode code) {
    return rowOf(code).message;
}

APIClientAction clientAction(APIErrorCode code) {
    return rowOf(code).action;
}

bool invalidatesSession(APIErrorCode code) {
    return rowOf(code).reaction.invalidation.has_value();
}

APISendReaction sendReaction(APIErrorCode code) {
    return rowOf(code).reaction.send;
}

std::optional<SessionInvalidationReason> invalidationReason(APIErrorCode code) {
    return rowOf(code).reaction.invalidation;
}

DomainError domainError(APIErrorCode code, std::optional<std::int64_t> retryAfter) {
    const Row& row = rowOf(code);
    switch (row.maps) {
        case Maps::Unknown: return DomainError::unknown(row.errorText);
        case Maps::Validation: return DomainError::validation(row.message);
        case Maps::Business: return DomainError::business(rawValue(row.code), row.message);
        case Maps::Server: return DomainError::server(rawValue(row.code), row.errorText);
        case Maps::RateLimited: return DomainError::rateLimited(retryAfter);
        case Maps::Fixed: return row.fixed();
    }
    return DomainError::unknown(row.errorText);  // unreachable
}

DomainError fallbackError(std::int64_t code, std::string_view serverMessage) {
    std::string message = unicode::trimWhitespace(serverMessage);
    if (code >= 1000 && code <= 1999) {
        return DomainError::validation(message.empty() ? "请求参数不合法" : std::move(message));
    }
    if (code >= 3000 && code <= 3999) {
        return DomainError::business(code, message.empty() ? "操作失败，请稍后重试" : std::move(message));
    }
    return DomainError::server(code, message.empty() ? serviceUnavailable : std::move(message));
}

DomainError APIFailureMapper::failure(std::int64_t code, std::string_view message,
                                      const std::optional<std::string>& reason, const HTTPReply& reply,
                                      bool broadcastsSessionEvents) const {
    const std::optional<APIErrorCode> known = apiErrorCode(code);
    if (!known) return fallbackError(code, message);
    switch (*known) {
        case APIErrorCode::RateLimited: return DomainError::rateLimited(retryAfter(reply), reason);
        case APIErrorCode::ClientUpgradeRequired:
            if (broadcastsSessionEvents) events_.emit(SessionInvalidationReason::UpgradeRequired);
            return DomainError::upgradeRequired();
        default: break;
    }
    DomainError error = domainError(*known);
    if (error.kind() == DomainError::Kind::Validation && reason) {
        return DomainError::validation(error.message(), reason);
    }
    return error;
}

std::optional<std::int64_t> APIFailureMapper::retryAfter(const HTTPReply& reply) {
    const std::optional<std::string> header = reply.header(HTTPHeader::retryAfter);
    if (!header) return std::nullopt;
    std::string_view text = trimSpacesAndTabs(*header);
    // from_chars takes "-" but not "+"; a "+" is allowed only before a digit.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t seconds = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, seconds);
    if (error != std::errc() || last != end) return std::nullopt;
    return seconds;
}

}  // namespace qiv
