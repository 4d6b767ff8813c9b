#pragma once

#include "CoreKit/WireWord.h"
#include "DataKit/API/HTTPTransport.h"
#include "DomainKit/Account/SessionInvalidationReason.h"
#include "DomainKit/DomainError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

class SessionEvents;

// What the server contract expects the client to do about a code. Descriptive:
// the sends act on each code's APISendReaction.
enum class APIClientAction {
    None,                  // "none"
    ShowMessage,           // "show_message"
    ReportBug,             // "report_bug"
    GotoLogin,             // "goto_login"
    RefreshAndRetry,       // "refresh_and_retry"
    SyncClockAndRetry,     // "sync_clock_and_retry"
    RetryWithNewNonce,     // "retry_with_new_nonce"
    ShowMessageAndLogout,  // "show_message_and_logout"
    BackoffRetry,          // "backoff_retry"
    ForceUpgrade,          // "force_upgrade"
    Reload,                // "reload"
    ReloadNodes,           // "reload_nodes"
    RetryLater,            // "retry_later"
    BindEmail,             // "bind_email"
    ChooseOtherNode,       // "choose_other_node"
    ContactSupport,        // "contact_support"
};

std::string_view toWire(APIClientAction action);

// Exact, case-sensitive; any other word (the empty one too) gives nothing.
template <>
std::optional<APIClientAction> fromWire<APIClientAction>(std::string_view word);

inline constexpr APIClientAction allAPIClientActions[] = {
    APIClientAction::None,
    APIClientAction::ShowMessage,
    APIClientAction::ReportBug,
    APIClientAction::GotoLogin,
    APIClientAction::RefreshAndRetry,
    APIClientAction::SyncClockAndRetry,
    APIClientAction::RetryWithNewNonce,
    APIClientAction::ShowMessageAndLogout,
    APIClientAction::BackoffRetry,
    APIClientAction::ForceUpgrade,
    APIClientAction::Reload,
    APIClientAction::ReloadNodes,
    APIClientAction::RetryLater,
    APIClientAction::BindEmail,
    APIClientAction::ChooseOtherNode,
    APIClientAction::ContactSupport,
};

// What the conditional send does about a failed envelope before it reports the
// code's failure; each at most once per call. The bound send takes only the two
// resends.
enum class APISendReaction {
    Fail,                   // report the failure mapping
    RefreshThenInvalidate,  // refresh the token and resend; once refreshed, as Invalidate
    Invalidate,             // clear the session the request was sent with (or resend with the current one)
    ResendAfterClockSync,   // resend, with the clock corrected from this reply
    ResendWithNewNonce,     // resend with a new nonce
};

// Every server code the client knows; the value is the wire code.
enum class APIErrorCode : std::int64_t {
    Ok = 0,
    InvalidArgument = 1000,
    InvalidJSON = 1001,
    ValidationFailed = 1002,
    MissingClientHeaders = 1003,
    PayloadTooLarge = 1004,
    Unauthenticated = 2000,
    AccessTokenExpired = 2001,
    AccessTokenInvalid = 2002,
    RefreshTokenInvalid = 2003,
    SignatureRequired = 2004,
    SignatureInvalid = 2005,
    TimestampOutOfRange = 2006,
    NonceReplayed = 2007,
    DeviceRevoked = 2008,
    AccountBanned = 2009,
    PermissionDenied = 2010,
    RateLimited = 2011,
    ClientUpgradeRequired = 2012,
    EmailAlreadyRegistered = 3001,
    InvalidCredentials = 3002,
    RegistrationClosed = 3003,
    DeviceLimitReached = 3004,
    DeviceNotFound = 3005,
    CannotKickCurrentDevice = 3006,
    WeakPassword = 3007,
    EmailAlreadyBound = 3008,
    DeviceAlreadyRegistered = 3009,
    EmailRequiredForLogout = 3010,
    OldPasswordIncorrect = 3011,
    VerificationCodeInvalid = 3012,
    PasswordNotSet = 3013,
    NodeNotFound = 3301,
    NoAvailableNode = 3303,
    NodeOffline = 3304,
    PinnedNodeUnavailable = 3307,
    NoPinnedNode = 3308,
    EventBatchTooLarge = 3501,
    InviteCodeInvalid = 3801,
    InviteSelfReferral = 3802,
    InviteAlreadyBound = 3803,
    InviteNotEligible = 3804,
    InviteBindWindowExpired = 3805,
    InviteCampaignUnavailable = 3806,
    TicketNotFound = 3910,
    TicketMessageLimit = 3911,
    TicketIdempotencyKeyReused = 3912,
    NoticeNotFound = 3920,
    InternalError = 5000,
    ServiceUnavailable = 5001,
    UpstreamTimeout = 5002,
};

// Every code in table order (ascending).
inline constexpr APIErrorCode allAPIErrorCodes[] = {
    APIErrorCode::Ok,
    APIErrorCode::InvalidArgument,
    APIErrorCode::InvalidJSON,
    APIErrorCode::ValidationFailed,
    APIErrorCode::MissingClientHeaders,
    APIErrorCode::PayloadTooLarge,
    APIErrorCode::Unauthenticated,
    APIErrorCode::AccessTokenExpired,
    APIErrorCode::AccessTokenInvalid,
    APIErrorCode::RefreshTokenInvalid,
    APIErrorCode::SignatureRequired,
    APIErrorCode::SignatureInvalid,
    APIErrorCode::TimestampOutOfRange,
    APIErrorCode::NonceReplayed,
    APIErrorCode::DeviceRevoked,
    APIErrorCode::AccountBanned,
    APIErrorCode::PermissionDenied,
    APIErrorCode::RateLimited,
    APIErrorCode::ClientUpgradeRequired,
    APIErrorCode::EmailAlreadyRegistered,
    APIErrorCode::InvalidCredentials,
    APIErrorCode::RegistrationClosed,
    APIErrorCode::DeviceLimitReached,
    APIErrorCode::DeviceNotFound,
    APIErrorCode::CannotKickCurrentDevice,
    APIErrorCode::WeakPassword,
    APIErrorCode::EmailAlreadyBound,
    APIErrorCode::DeviceAlreadyRegistered,
    APIErrorCode::EmailRequiredForLogout,
    APIErrorCode::OldPasswordIncorrect,
    APIErrorCode::VerificationCodeInvalid,
    APIErrorCode::PasswordNotSet,
    APIErrorCode::NodeNotFound,
    APIErrorCode::NoAvailableNode,
    APIErrorCode::NodeOffline,
    APIErrorCode::PinnedNodeUnavailable,
    APIErrorCode::NoPinnedNode,
    APIErrorCode::EventBatchTooLarge,
    APIErrorCode::InviteCodeInvalid,
    APIErrorCode::InviteSelfReferral,
    APIErrorCode::InviteAlreadyBound,
    APIErrorCode::InviteNotEligible,
    APIErrorCode::InviteBindWindowExpired,
    APIErrorCode::InviteCampaignUnavailable,
    APIErrorCode::TicketNotFound,
    APIErrorCode::TicketMessageLimit,
    APIErrorCode::TicketIdempotencyKeyReused,
    APIErrorCode::NoticeNotFound,
    APIErrorCode::InternalError,
    APIErrorCode::ServiceUnavailable,
    APIErrorCode::UpstreamTimeout,
};

// The code of a wire number; none for a number outside the table.
std::optional<APIErrorCode> apiErrorCode(std::int64_t rawValue);
constexpr std::int64_t rawValue(APIErrorCode code) {
    return static_cast<std::int64_t>(code);
}

// "INVALID_ARGUMENT", ... (5000 is "INTERNAL").
std::string_view key(APIErrorCode code);
// The Chinese message; the message of the validation and business errors made from the code.
std::string_view userMessage(APIErrorCode code);
APIClientAction clientAction(APIErrorCode code);
// True exactly for 2000, 2001, 2002, 2003, 2005, 2008 and 2009.
bool invalidatesSession(APIErrorCode code);
// The send's reaction to the code (the client action is the contract's word for the user's side).
APISendReaction sendReaction(APIErrorCode code);
// The session event when the client clears the session for the code; none for a code that never does.
std::optional<SessionInvalidationReason> invalidationReason(APIErrorCode code);
// The error callers receive for the code; `retryAfter` (seconds) counts only for 2011.
// Code 0 is no error: asked anyway, it gives `unknown`.
DomainError domainError(APIErrorCode code, std::optional<std::int64_t> retryAfter = std::nullopt);
// The error of a code outside the table, by its range, with the server's message
// trimmed (or a fixed text when that is blank).
DomainError fallbackError(std::int64_t code, std::string_view serverMessage);

// Turns a failed envelope into the error a send throws, once the send's own
// reactions (refresh, invalidation, resends) have passed on it.
class APIFailureMapper {
public:
    // The hub hears of 2012 from endpoints that broadcast session events.
    explicit APIFailureMapper(const SessionEvents& events) : events_(events) {}

    // `message` and `reason` are the envelope's; `reply` gives "Retry-After" for 2011.
    DomainError failure(std::int64_t code, std::string_view message, const std::optional<std::string>& reason,
                        const HTTPReply& reply, bool broadcastsSessionEvents) const;

    // "Retry-After" as whole seconds: spaces and tabs trimmed, an optional sign
    // and decimal digits that fit 64 bits; none when absent, empty or anything
    // else (a date is not read). No bound is applied.
    static std::optional<std::int64_t> retryAfter(const HTTPReply& reply);

private:
    const SessionEvents& events_;
};

}  // namespace qiv
