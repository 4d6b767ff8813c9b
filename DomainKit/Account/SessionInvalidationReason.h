#pragma once

namespace qiv {

// Why a session ended, as broadcast to the session-event subscribers.
enum class SessionInvalidationReason {
    LoggedOut,
    AccountDeleted,
    DeviceRevoked,
    AccountBanned,
    SessionExpired,
    UpgradeRequired,
};

}  // namespace qiv
