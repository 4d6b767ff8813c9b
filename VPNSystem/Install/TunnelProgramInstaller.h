#pragma once

#include "CoreKit/Async/Cancel.h"

#include <QCoro/QCoroTask>

namespace qiv {

// How one run of the installer ended.
struct TunnelInstallerExit {
    enum class Kind {
        Exited,                // with `status`
        FailedToStart,         // the program could not be run at all
        Crashed,               // ended by a signal
        NoAuthorizationAgent,  // nobody could ask the administrator (no authentication agent)
        NoAuthorization,       // the system's authorization service could not be reached
    };
    Kind kind = Kind::Exited;
    int status = 0;

    bool operator==(const TunnelInstallerExit&) const = default;
};

// Installs (or replaces) the tunnel program and its service, with the
// administrator's consent.
class TunnelProgramInstaller {
public:
    virtual ~TunnelProgramInstaller() = default;

    // Ends when the installer has ended. Cancelling `token` asks the installer
    // to stop, as far as it still can (the consent dialog is closed); the run is
    // still awaited to its end.
    virtual QCoro::Task<TunnelInstallerExit> install(CancelToken token) = 0;
};

}  // namespace qiv
