#include "QivTunnel/Installer/TunnelInstallDestination.h"

#include "TunnelSupport/Install/EmbeddedTunnelProgram.h"

namespace qiv {

std::filesystem::path TunnelInstallDestination::program() const {
    return prefix / programFolder / "qiv-tunnel";
}

std::filesystem::path TunnelInstallDestination::core() const {
    return prefix / coreFolder / "proxy-core";
}

std::filesystem::path TunnelInstallDestination::unit() const {
    return prefix / "lib" / "systemd" / "system" / "qiv-tunnel.service";
}

std::filesystem::path TunnelInstallDestination::sysusers() const {
    return prefix / "lib" / "sysusers.d" / "qiv-tunnel.conf";
}

std::filesystem::path TunnelInstallDestination::manifest() const {
    return EmbeddedTunnelProgram::installedManifest(prefix);
}

}  // namespace qiv
