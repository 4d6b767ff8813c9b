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

namespace ShellNotificationIdentifier {

inline constexpr QLatin1String downloadPrefix{"browser.download."};
inline constexpr QLatin1String downloadFinished{"browser.download.finished"};
inline constexpr QLatin1String vpnPrefix{"vpn."};
inline constexpr QLatin1String accountRevoked{"account.revoked"};

}  // namespace ShellNotificationIdentifier

// The destination of a notification identifier, without acting on it:
// case-sensitive prefixes for downloads and the VPN, exact match for the
// account notice, Stay for anything else.
ShellNotificationDestination notificationDestination(const QString& identifier);

}  // namespace qiv
