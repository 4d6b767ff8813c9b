#pragma once

#include "TunnelSupport/Install/TunnelProgramVersion.h"

namespace qiv {

// One installed copy of the tunnel program, as the system reports it.
struct TunnelProgramRecord {
    TunnelProgramVersion version;
    bool isEnabled = false;
    bool isAwaitingUserApproval = false;
    bool isUninstalling = false;

    bool operator==(const TunnelProgramRecord&) const = default;
};

}  // namespace qiv
