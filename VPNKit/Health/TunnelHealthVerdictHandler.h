#pragma once

#include "CoreKit/Types.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"
#include "VPNKit/Health/TunnelHealthNotifier.h"

#include <functional>

namespace qiv {

struct SharedTunnelConfig;

// What the tunnel side does on a verdict: leaves a marker so the same
// credential is not restarted, cancels the tunnel with the verdict's error,
// and tells the user when that is due. A marker that cannot be written is
// logged and does not stop the rest.
class TunnelHealthVerdictHandler {
public:
    // Where a marker goes when it is not a store's own file (the owner's
    // shared folder, written with its own checks). Throws what it fails with.
    using MarkerWriter = std::function<void(const TunnelDisconnectMarker&)>;

    TunnelHealthVerdictHandler(TunnelDisconnectMarkerStore& markerStore, TunnelHealthNotifier notifier,
                               std::function<Date()> now);
    TunnelHealthVerdictHandler(MarkerWriter writeMarker, TunnelHealthNotifier notifier, std::function<Date()> now);

    void handle(TunnelHealthVerdict verdict, const SharedTunnelConfig& runningConfig,
                const std::function<void(const TunnelSystemError&)>& cancelTunnel) const;

private:
    MarkerWriter writeMarker_;
    TunnelHealthNotifier notifier_;
    std::function<Date()> now_;
};

}  // namespace qiv
