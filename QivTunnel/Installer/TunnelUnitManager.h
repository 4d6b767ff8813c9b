#pragma once

#include <filesystem>
#include <string>

namespace qiv {

// The service manager as the installer drives it, one step at a time; each
// step answers whether it succeeded.
class TunnelUnitManager {
public:
    virtual ~TunnelUnitManager() = default;

    // Whether the service manager runs now; when it does not, a unit can be
    // enabled for the next boot but not started.
    virtual bool isRunning() = 0;
    // Creates the users an installed sysusers entry declares.
    virtual bool createUsers(const std::filesystem::path& sysusersEntry) = 0;
    // Reads the installed units again.
    virtual bool reload() = 0;
    virtual bool enable(const std::string& unit) = 0;
    // Starts the unit, or restarts it when it runs.
    virtual bool restart(const std::string& unit) = 0;
};

}  // namespace qiv
