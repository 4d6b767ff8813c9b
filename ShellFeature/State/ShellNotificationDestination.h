#pragma once

#include <QtCore/QLatin1String>
#include <QtCore/QString>

namespace qiv {

// Where a clicked desktop notification leads.
enum class ShellNotificationDestination {
    Downloads,
    VPN,
    Account,
    Stay,
};

// The identifiers under which the browser, the VPN feature and the account
// bridge post their notifications.
namespace ShellNotification {

inline constexpr QLatin1String downloadIdentifierPrefix{"browser.download."};
inline constexpr QLatin1String downloadFinishedIdentifier{"browser.download.finished"};
inline constexpr QLatin1String vpnIdentifierPrefix{"vpn."};
inline constexpr QLatin1String accountRevokedIdentifier{"account.revoked"};

}  // namespace ShellNotification

// The destination of a notification identifier, without acting on it:
// case-sensitive prefixes for downloads and the VPN, exact match for the
// account notice, Stay for anything else.
ShellNotificationDestination notificationDestination(const QString& identifier);

}  // namespace qiv
