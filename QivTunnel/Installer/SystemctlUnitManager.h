#pragma once

#include "QivTunnel/Installer/TunnelUnitManager.h"

#include <string>
#include <vector>

namespace qiv {

// systemd through its command-line tools, each run with an argument vector
// (never a shell), a fixed environment and no input, and waited for.
// Standard output and error go where the installer's go.
class SystemctlUnitManager final : public TunnelUnitManager {
public:
    struct Programs {
        std::string systemctl = "/usr/bin/systemctl";
        std::string sysusers = "/usr/bin/systemd-sysusers";
        // Present while systemd is the running service manager.
        std::string bootedMarker = "/run/systemd/system";
    };

    SystemctlUnitManager() = default;
    explicit SystemctlUnitManager(Programs programs);

    bool isRunning() override;
    bool createUsers(const std::filesystem::path& sysusersEntry) override;
    bool reload() override;
    bool enable(const std::string& unit) override;
    bool restart(const std::string& unit) override;

private:
    Programs programs_;
};

}  // namespace qiv
