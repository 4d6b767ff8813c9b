#pragma once

#include "TunnelSupport/Install/SystemExtensionVersion.h"

namespace qiv {

// One installed copy of the tunnel program, as the system reports it.
struct SystemExtensionRecord {
    SystemExtensionVersion version;
    bool isEnabled = false;
    bool isAwaitingUserApproval = false;
    bool isUninstalling = false;

    bool operator==(const SystemExtensionRecord&) const = default;
};

}  // namespace qiv
