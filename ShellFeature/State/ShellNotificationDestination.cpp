#include "ShellFeature/State/ShellNotificationDestination.h"

namespace qiv {

ShellNotificationDestination notificationDestination(const QString& identifier) {
    using namespace ShellNotification;
    if (identifier.startsWith(downloadIdentifierPrefix, Qt::CaseSensitive))
        return ShellNotificationDestination::Downloads;
    if (identifier.startsWith(vpnIdentifierPrefix, Qt::CaseSensitive)) return ShellNotificationDestination::VPN;
    if (identifier == accountRevokedIdentifier) return ShellNotificationDestination::Account;
    return ShellNotificationDestination::Stay;
}

}  // namespace qiv
