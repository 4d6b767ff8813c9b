#include "ShellFeature/State/ShellNotificationDestination.h"

namespace qiv {

ShellNotificationDestination notificationDestination(const QString& identifier) {
    using namespace ShellNotificationIdentifier;
    if (identifier.startsWith(downloadPrefix, Qt::CaseSensitive)) return ShellNotificationDestination::Downloads;
    if (identifier.startsWith(vpnPrefix, Qt::CaseSensitive)) return ShellNotificationDestination::VPN;
    if (identifier == accountRevoked) return ShellNotificationDestination::Account;
    return ShellNotificationDestination::Stay;
}

}  // namespace qiv
