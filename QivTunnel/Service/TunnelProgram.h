#pragma once

#include "QivTunnel/Service/TunnelProgramOptions.h"
#include "QivTunnel/Service/TunnelRunner.h"

#include <functional>
#include <memory>

namespace qiv {

// The whole program around the service: the runner made by `makeRunner`, the
// sockets, and a clean stop on SIGTERM or SIGINT (the tunnel is ended and the
// host restored before the process exits). Needs a QCoreApplication; returns
// the exit code.
int runTunnelProgram(const TunnelProgramOptions& options,
                     const std::function<std::unique_ptr<TunnelRunner>(const TunnelProgramOptions&)>& makeRunner);

}  // namespace qiv
