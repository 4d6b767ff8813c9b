#pragma once

#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "TunnelSupport/Store/RootTunnelConfigStore.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qiv {

// Chooses, at each tunnel start, the configuration the metadata vouches for,
// and keeps the root store in step: emptied when no session is vouched for,
// and holding a configuration that came in the start options (after it met
// the kernel policy), so a later start without options finds it.
class TunnelStartConfigLoader {
public:
    using Report = std::function<void(const std::string&)>;

    // The stores are borrowed and must outlive the loader; the marker store may be null.
    TunnelStartConfigLoader(RootTunnelConfigStore& store, TunnelDisconnectMarkerStore* markerStore, Report report);

    RootTunnelConfigStore& store() const { return store_; }

    // Throws TunnelConfigTransport::ResolveError.
    ResolvedTunnelConfig load(const std::optional<TunnelStartOptions>& startOptions,
                              const std::optional<nlohmann::json>& providerConfiguration) const;

private:
    void clearStore(const std::string& reason) const;

    RootTunnelConfigStore& store_;
    TunnelDisconnectMarkerStore* markerStore_;
    Report report_;
};

}  // namespace qiv
