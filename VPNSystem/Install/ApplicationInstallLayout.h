#pragma once

#include <filesystem>

namespace qiv {

// Whether the application runs from an install layout: a prefix (the folder
// above the executable's) that carries the installer of the tunnel program
// and the application's copy of that program. Only such an install can put
// the tunnel program on the system; a run from a build tree cannot.
struct ApplicationInstallLayout {
    // <prefix>/libexec/qiv-tunnel-install
    static std::filesystem::path installer(const std::filesystem::path& prefix);
    // <prefix>/share/qiv-browser/tunnel
    static std::filesystem::path tunnelCopy(const std::filesystem::path& prefix);

    // The installer is a regular file and the copy a folder. Never throws.
    static bool isPresent(const std::filesystem::path& prefix);
};

}  // namespace qiv
