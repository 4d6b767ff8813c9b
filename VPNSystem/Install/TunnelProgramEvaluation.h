#pragma once

#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/TunnelAuthorizationStatus.h"
#include "VPNSystem/Install/TunnelProgramRecord.h"

#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The rules that turn what the system reports about installed copies of the
// tunnel program into an approval and a replacement decision.
namespace TunnelProgramEvaluation {

struct Result {
    TunnelProgramApproval approval = TunnelProgramApproval::unknown();
    bool needsReplacement = false;

    bool operator==(const Result&) const = default;
};

// Approved when an enabled copy exists; it must be replaced when the
// application's own copy is known and no enabled copy has exactly its version
// (older and newer alike).
Result evaluate(const std::vector<TunnelProgramRecord>& records, const std::optional<TunnelProgramVersion>& embedded);

// A remembered reboot or failure outlives a query that cannot tell better.
TunnelProgramApproval merge(const TunnelProgramApproval& current, const TunnelProgramApproval& queried);

// The error of an activation that ended with `approval`; none when approved.
std::optional<DomainError> activationError(const TunnelProgramApproval& approval, bool replacing);

// The user's explanation of an installer exit status (TunnelInstallerStatus).
std::string explain(int exitStatus);

}  // namespace TunnelProgramEvaluation
}  // namespace qiv
