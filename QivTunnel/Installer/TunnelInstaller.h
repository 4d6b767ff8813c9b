#pragma once

#include "QivTunnel/Installer/TunnelInstallDestination.h"
#include "QivTunnel/Installer/TunnelUnitManager.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qiv {

// The work of qiv-tunnel-install, which pkexec runs as root:
//   qiv-tunnel-install install --source <the application's copy> --identifier <identifier>
// The arguments only repeat what the build fixed: another source than the
// application's own copy, or another identifier, is refused, so the caller
// never chooses what runs as root. The copy is read and checked whole first;
// then the program (and a development build's core), its unit, its sysusers
// entry and, last, its manifest replace the installed ones, each owned by root
// with a fixed mode; then the users are created and the service is enabled and
// (re)started. The old manifest goes first, so a manifest never describes files
// that are not all in place. Each run ends with an exit status of
// TunnelInstallerStatus.
class TunnelInstaller {
public:
    static constexpr const char* unitName = "qiv-tunnel.service";

    struct Settings {
        std::string identifier;                 // the build's
        std::filesystem::path applicationCopy;  // the build's: share/qiv-browser/tunnel under its prefix
        TunnelInstallDestination destination;   // the build's prefix; tests give a temporary one
    };

    // `units` must outlive the installer.
    TunnelInstaller(Settings settings, TunnelUnitManager& units);

    // `arguments` without the program's name.
    int run(const std::vector<std::string>& arguments);

private:
    Settings settings_;
    TunnelUnitManager& units_;
};

}  // namespace qiv
