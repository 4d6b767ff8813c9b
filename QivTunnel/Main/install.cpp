// qiv-tunnel-install: installs the application's copy of qiv-tunnel as the
// system's, run as root by pkexec (see QivTunnel/Installer/TunnelInstaller.h).
#include "QivTunnel/Installer/SystemctlUnitManager.h"
#include "QivTunnel/Installer/TunnelInstaller.h"
#include "TunnelSupport/Install/TunnelInstallerStatus.h"
#include "TunnelSupport/Service/TunnelProgramIdentifier.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    namespace Exit = qiv::TunnelInstallerStatus;
    if (::geteuid() != 0) {
        std::fputs("qiv-tunnel-install must run as root (through pkexec)\n", stderr);
        return Exit::authorizationRequired;
    }
    // The application's copy sits at a fixed place relative to this program in
    // the same install; the system copy goes where the build said.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute()) {
        std::fputs("qiv-tunnel-install: cannot find its own place\n", stderr);
        return Exit::notApplicationCopy;
    }
    const qiv::TunnelInstaller::Settings settings{
        .identifier = qiv::tunnelProgramIdentifier,
        .applicationCopy = (self.parent_path() / QIV_INSTALL_COPY_FROM_PROGRAM).lexically_normal(),
        .destination = {.prefix = QIV_INSTALL_SYSTEM_PREFIX,
                        .programFolder = QIV_INSTALL_PROGRAM_FOLDER,
                        .coreFolder = QIV_INSTALL_CORE_FOLDER},
    };
    qiv::SystemctlUnitManager units;
    return qiv::TunnelInstaller(settings, units).run(std::vector<std::string>(argv + 1, argv + argc));
}
