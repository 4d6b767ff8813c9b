#pragma once

#include "TunnelSupport/Service/TunnelConfigServiceProtocol.h"
#include "TunnelSupport/Service/TunnelPeerRequirement.h"

#include <functional>
#include <memory>

namespace qiv {

// Where a connection to the configuration service is sought, in the order tried.
enum class TunnelConfigConnectionScope {
    Privileged,  // the installed service's socket in the system's runtime folder
    Plain,       // the same name where a tunnel program run without installing it listens
};

// One connection to the tunnel program's configuration service. Its calls
// throw an exception whose what() is the user's text when the connection
// cannot be made or breaks: a missing socket, a socket or peer that is not
// the required one, a connection closed midway. Invalidating it ends every
// call still waiting (they throw) and closes it; it is used for one call.
class TunnelConfigConnection : public TunnelConfigServiceProtocol {
public:
    virtual void invalidate() = 0;
};

// Makes a new, not yet used connection; the requirement says whom the service
// must run as, and the connection checks it before it sends anything.
using TunnelConfigConnector = std::function<std::shared_ptr<TunnelConfigConnection>(
    TunnelConfigConnectionScope scope, const TunnelPeerRequirement& serverRequirement)>;

}  // namespace qiv
