#include "VPNKit/Health/TunnelExpiryPolicy.h"

namespace qiv::TunnelExpiryPolicy {

Date localExpiry(Date serverExpiresAt, Date serverNow, Date localNow) {
    return localNow + (serverExpiresAt - serverNow);
}

std::chrono::milliseconds remainingTime(Date now, Date expiresAt) {
    return std::max(std::chrono::milliseconds(0), expiresAt - now);
}

bool shouldDisconnectImmediately(Date now, Date expiresAt) {
    return remainingTime(now, expiresAt) <= immediateThreshold;
}

bool isDisconnectDue(TunnelExpiryReason reason, Date, Date) {
    switch (reason) {
        case TunnelExpiryReason::ProfileExpired: return false;
    }
    return false;
}

Decision decision(TunnelExpiryReason, std::chrono::milliseconds) {
    return Decision::None;
}

std::optional<std::string> startRejection(TunnelExpiryReason reason, std::chrono::milliseconds) {
    switch (reason) {
        case TunnelExpiryReason::ProfileExpired: return std::nullopt;
    }
    return std::nullopt;
}

std::string disconnectMessage(TunnelExpiryReason reason) {
    switch (reason) {
        case TunnelExpiryReason::ProfileExpired: return "连接配置已过期";
    }
    return "连接配置已过期";
}

}  // namespace qiv::TunnelExpiryPolicy
