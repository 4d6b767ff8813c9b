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
inline constexpr int cancelled = 11;  // another request took over, or it was called off
inline constexpr int superseded = 12;
inline constexpr int restartRequired = 100;  // installed; runs after the computer restarts
inline constexpr int dialogDismissed = 126;  // pkexec: the user closed the authentication dialog
inline constexpr int notAuthorized = 127;    // pkexec: not authorised, or authorisation failed
}  // namespace InstallerExit

// The user's explanation of an installer exit status.
std::string explain(int exitStatus);

}  // namespace SystemExtensionEvaluation
}  // namespace qiv
