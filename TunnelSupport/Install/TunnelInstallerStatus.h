#pragma once

namespace qiv {

// The exit statuses of qiv-tunnel-install and of pkexec running it, and what
// they mean: the installer exits with them, the application reads them.
namespace TunnelInstallerStatus {
inline constexpr int installed = 0;
inline constexpr int installFailed = 1;       // the files could not be put in place
inline constexpr int notApplicationCopy = 3;  // the source is not the installed application's own copy
inline constexpr int copyMissing = 4;         // the copy or one of its files is missing
inline constexpr int identifierMissing = 5;   // the copy's manifest names no identifier
inline constexpr int copyDamaged = 8;         // a link, a file that is not regular, an unreadable manifest
inline constexpr int validationFailed = 9;    // another identifier, or no version
inline constexpr int cancelled = 11;          // another request took over, or it was called off
inline constexpr int superseded = 12;
inline constexpr int authorizationRequired = 13;  // the installer did not run as root
inline constexpr int serviceFailed = 14;          // installed, but the service could not be enabled or started
inline constexpr int usage = 64;                  // arguments the installer does not take
inline constexpr int restartRequired = 100;       // installed; runs after the computer restarts
inline constexpr int dialogDismissed = 126;       // pkexec: the user closed the authentication dialog
inline constexpr int notAuthorized = 127;         // pkexec: not authorised, or authorisation failed
}  // namespace TunnelInstallerStatus

}  // namespace qiv
