#pragma once

#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/TunnelAuthorizationStatus.h"
#include "VPNSystem/Extension/SystemExtensionVersion.h"

#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The rules that turn what the system reports about installed copies of the
// tunnel program into an approval and a replacement decision.
namespace SystemExtensionEvaluation {

struct Result {
    SystemExtensionApproval approval = SystemExtensionApproval::unknown();
    bool needsReplacement = false;

    bool operator==(const Result&) const = default;
};

// Approved when an enabled copy exists; it must be replaced when the
// application's own copy is known and no enabled copy has exactly its version
// (older and newer alike).
Result evaluate(const std::vector<SystemExtensionRecord>& records,
                const std::optional<SystemExtensionVersion>& embedded);

// A remembered reboot or failure outlives a query that cannot tell better.
SystemExtensionApproval merge(const SystemExtensionApproval& current, const SystemExtensionApproval& queried);

// The error of an activation that ended with `approval`; none when approved.
std::optional<DomainError> activationError(const SystemExtensionApproval& approval, bool replacing);

// The installer's and pkexec's exit statuses, and what they mean.
namespace InstallerExit {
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
}  // namespace InstallerExit

// The user's explanation of an installer exit status.
std::string explain(int exitStatus);

}  // namespace SystemExtensionEvaluation
}  // namespace qiv
