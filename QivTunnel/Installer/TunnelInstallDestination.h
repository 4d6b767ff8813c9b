#pragma once

#include <filesystem>

namespace qiv {

// Where the installer puts the tunnel program under one prefix: the folders of
// the system-wide install (component `tunnel`), so the program finds its core
// and the application relative to itself, systemd finds its unit and sysusers
// entry, and the application finds the installed manifest.
struct TunnelInstallDestination {
    std::filesystem::path prefix;
    // Relative to the prefix, as the build's install folders name them.
    std::filesystem::path programFolder = "sbin";
    std::filesystem::path coreFolder = "libexec/qiv-tunnel";

    std::filesystem::path program() const;
    std::filesystem::path core() const;
    std::filesystem::path unit() const;
    std::filesystem::path sysusers() const;
    std::filesystem::path manifest() const;
};

}  // namespace qiv
