#pragma once

#include "CoreKit/Async/Clock.h"
#include "VPNSystem/Install/TunnelProgramControlling.h"
#include "VPNSystem/Install/TunnelProgramInstaller.h"
#include "VPNSystem/Install/TunnelServiceManager.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace qiv {

// The tunnel program as the system runs it: its installed copy is the one the
// installed manifest describes, in the state the service manager gives its
// unit; activation runs the installer. The collaborators must outlive it and
// every query and activation it started.
class TunnelProgramControl final : public TunnelProgramControlling {
public:
    static constexpr std::chrono::seconds queryTimeLimit{5};
    // How long an activation waits for the administrator's answer and the
    // installer: time enough to read and answer the dialog.
    static constexpr std::chrono::seconds authorizationTimeLimit{120};
    static constexpr const char* unitName = "qiv-tunnel.service";

    struct Collaborators {
        std::filesystem::path installedManifest;
        TunnelServiceManager& services;
        TunnelProgramInstaller& installer;
        Sleeper& sleeper;
    };

    TunnelProgramControl(std::string identifier, Collaborators collaborators);

    // One copy when the installed manifest describes this identifier (its unit
    // state decides whether it is enabled or on its way out), none without a
    // manifest; nothing when the service manager does not answer within the limit.
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override;
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)> onStateChange,
                                                CancelToken token) override;

    // The installed copy as a record. Enabled: loaded, enabled and running (a copy
    // that is installed but stopped or failed is installed again by an activation).
    // On its way out: its unit is gone or masked. Nobody approves it after install.
    static TunnelProgramRecord record(const TunnelProgramVersion& version, const TunnelServiceUnitState& unit);
    // The approval an installer run ends with; nothing while it still awaits the user.
    static TunnelProgramApproval approval(const TunnelInstallerExit& exit);
    // An activation that reached its time limit; the installer was told to stop.
    static TunnelProgramApproval timedOut();

private:
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> readRecords();

    std::string identifier_;
    Collaborators collaborators_;
};

}  // namespace qiv
