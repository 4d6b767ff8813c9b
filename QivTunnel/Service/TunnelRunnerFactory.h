#pragma once

#include "QivTunnel/Service/TunnelProgramOptions.h"
#include "QivTunnel/Service/TunnelRunner.h"

#include <memory>

namespace qiv {

// The host's tunnel as the program runs it: defined by the host side
// (library QivTunnelHost). The runner reads a start's payload from the
// owner's root store, TunnelStateLayout(options.stateFolder).rootStoreFolder(owner),
// or, for a start without options whose VPN configuration names a shared
// folder, the owner's shared configuration file there.
std::unique_ptr<TunnelRunner> makeHostTunnelRunner(const TunnelProgramOptions& options);

}  // namespace qiv
