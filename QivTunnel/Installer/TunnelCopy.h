#pragma once

#include "TunnelSupport/Install/EmbeddedTunnelProgram.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace qiv {

// The application's own copy of the tunnel program as the installer takes it:
// a folder of regular files, none of them a link, read whole and checked
// before anything is installed, so what is installed is exactly what was
// checked. Nothing in it is ever run by the installer.
struct TunnelCopy {
    // The files' names in the copy's folder.
    static constexpr const char* programFile = "qiv-tunnel";
    static constexpr const char* coreFile = "proxy-core";  // a development build's stand-in core; optional
    static constexpr const char* unitFile = "qiv-tunnel.service";
    static constexpr const char* sysusersFile = "qiv-tunnel.conf";
    static constexpr const char* manifestFile = "manifest.json";
    static constexpr std::size_t maxFileBytes = std::size_t{512} << 20;

    std::string program;
    std::optional<std::string> core;
    std::string unit;
    std::string sysusers;
    std::string manifest;
    EmbeddedTunnelProgram description;

    // The copy in `folder` when it is whole and its manifest describes
    // `identifier` exactly as the application reads it back
    // (EmbeddedTunnelProgram::installRefusal); otherwise the installer's exit
    // status (TunnelInstallerStatus) that says why not.
    static std::variant<TunnelCopy, int> read(const std::filesystem::path& folder, const std::string& identifier);
};

}  // namespace qiv
