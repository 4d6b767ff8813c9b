#include "DomainKit/Account/SessionTermination.h"

namespace qiv {
namespace {

std::string dispositionText(const SessionDisposition& disposition) {
    switch (disposition.kind()) {
        case SessionDisposition::Kind::DeviceRevoked:
            return "device_revoked(" + std::string(toWire(*disposition.revocationReason())) + ")";
        case SessionDisposition::Kind::Keep: return "keep";
        case SessionDisposition::Kind::AccountBanned: return "account_banned";
        case SessionDisposition::Kind::TokensInvalid: return "tokens_invalid";
    }
    return {};
}

}  // namespace

std::string SessionTerminationOutcome::description() const {
    switch (kind_) {
        case Kind::Completed: return "completed(" + std::string(toWire(*recoveryReason_)) + ")";
        case Kind::Failed: return "failed(" + error_->code() + ", " + dispositionText(*session_) + ")";
        case Kind::Proceed: return "proceed";
        case Kind::RetryAfterDeviceSignIn: return "retry_after_device_sign_in";
        case Kind::AwaitingConfirmation: return "awaiting_confirmation";
    }
    return {};
}

}  // namespace qiv
