// qiv-tunnel-install: installs the application's copy of qiv-tunnel as the
// system's, run as root by pkexec (see QivTunnel/Installer/TunnelInstaller.h).
#include "QivTunnel/Installer/SystemctlUnitManager.h"
#include "QivTunnel/Installer/TunnelInstaller.h"
#include "TunnelSupport/Install/TunnelInstallerStatus.h"
#include "TunnelSupport/Service/TunnelProgramIdentifier.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    namespace Exit = qiv::TunnelInstallerStatus;
    if (::geteuid() != 0) {
        std::fputs("qiv-tunnel-install must run as root (through pkexec)\n", stderr);
        return Exit::authorizationRequired;
    }
    // The only copy it installs is the one the build placed under its install
    // prefix: a link to this program beside another folder, or in another
    // layout, must not make that folder's program the system's.
    const qiv::TunnelInstaller::Settings settings{
        .identifier = qiv::tunnelProgramIdentifier,
        .applicationCopy = std::filesystem::path(QIV_INSTALL_APPLICATION_COPY).lexically_normal(),
        .destination = {.prefix = QIV_INSTALL_SYSTEM_PREFIX,
                        .programFolder = QIV_INSTALL_PROGRAM_FOLDER,
                        .coreFolder = QIV_INSTALL_CORE_FOLDER},
    };
    qiv::SystemctlUnitManager units;
    return qiv::TunnelInstaller(settings, units).run(std::vector<std::string>(argv + 1, argv + argc));
}
